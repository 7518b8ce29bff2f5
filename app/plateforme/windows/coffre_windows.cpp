// The secure store on Windows: the protected file of fichier_protege, as the store's backend.
#include "plateforme/coffre.h"

#include "plateforme/windows/fichier_protege.h"

#include <string>

namespace {

QString _texte(const std::wstring& texte)
{
  return QString::fromStdWString(texte);
}

// Keeps no state: the folder is looked up again for each operation. Every failure becomes an
// ErreurCoffre whose kind tells a missing folder (Indisponible) from damaged contents (Corrompu)
// and other errors (Echec).
class MoteurFichierProtege : public MoteurCoffre {
public:
  QCoro::Task<std::optional<QByteArray>> charger() override
  {
    const std::wstring fichier = _fichier();
    const fichierprotege::Resultat resultat = fichierprotege::charger(fichier);
    switch (resultat.etat) {
    case fichierprotege::Etat::Ok:
      co_return QByteArray(resultat.octets.data(), static_cast<qsizetype>(resultat.octets.size()));
    case fichierprotege::Etat::Absent:
      // No file yet is a normal answer, kept apart from a file that exists but cannot be used.
      co_return std::nullopt;
    case fichierprotege::Etat::Corrompu:
      throw ErreurCoffre(ErreurCoffre::Genre::Corrompu, _texte(resultat.raison));
    case fichierprotege::Etat::Echec:
      break;
    }
    // Reached for Echec, the one case that leaves the switch without returning or throwing.
    throw ErreurCoffre(ErreurCoffre::Genre::Echec, _texte(resultat.raison));
  }

  QCoro::Task<void> enregistrer(QByteArray octets) override
  {
    std::wstring raison;
    const std::optional<std::wstring> dossier = fichierprotege::dossier(raison);
    if (!dossier)
      throw ErreurCoffre(ErreurCoffre::Genre::Indisponible, _texte(raison));
    // The optional holds the reason of a failure, so an empty one means success. The explicit
    // length keeps zero bytes in the contents.
    const std::optional<std::wstring> echec =
        fichierprotege::enregistrer(*dossier, *dossier + L"\\" + fichierprotege::nomFichier,
                                    std::string(octets.constData(), static_cast<std::size_t>(octets.size())));
    if (echec)
      throw ErreurCoffre(ErreurCoffre::Genre::Echec, _texte(*echec));
    co_return;
  }

  QCoro::Task<void> effacer() override
  {
    // Here too a value means failure and its text is the reason.
    const std::optional<std::wstring> echec = fichierprotege::effacer(_fichier());
    if (echec)
      throw ErreurCoffre(ErreurCoffre::Genre::Echec, _texte(*echec));
    co_return;
  }

private:
  // The full path of the store's file; throws Indisponible when there is no folder, so callers
  // need not check.
  static std::wstring _fichier()
  {
    std::wstring raison;
    const std::optional<std::wstring> dossier = fichierprotege::dossier(raison);
    if (!dossier)
      throw ErreurCoffre(ErreurCoffre::Genre::Indisponible, _texte(raison));
    return *dossier + L"\\" + fichierprotege::nomFichier;
  }
};

} // namespace

std::unique_ptr<MoteurCoffre> MoteurCoffre::systeme()
{
  return std::make_unique<MoteurFichierProtege>();
}
