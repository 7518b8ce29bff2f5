#include "plateforme/dialogues.h"

#include "socle/theme.h"
#include "widgets/couches.h"

#include <QCoroSignal>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace {

Dialogues*& _installe()
{
  static Dialogues* dialogues = nullptr;
  return dialogues;
}

std::optional<FichierChoisi> _lire(const QString& chemin)
{
  QFile fichier(chemin);
  if (fichier.size() > Dialogues::tailleMaximale || !fichier.open(QIODevice::ReadOnly))
    return std::nullopt;
  FichierChoisi choisi{QFileInfo(chemin).fileName(), fichier.readAll()};
  if (fichier.error() != QFileDevice::NoError)
    return std::nullopt;
  return choisi;
}

QString _filtre(const QStringList& extensions, const QString& libelle)
{
  if (extensions.isEmpty())
    return {};
  QStringList motifs;
  for (const QString& e : extensions) {
    motifs << QStringLiteral("*.") + e.toLower();
    if (e.toLower() != e.toUpper())
      motifs << QStringLiteral("*.") + e.toUpper();
  }
  return libelle + QStringLiteral(" (") + motifs.join(QLatin1Char(' ')) + QLatin1Char(')');
}

// One open-file dialog, shown without blocking the event loop; the chosen paths.
QCoro::Task<QStringList> _choisirChemins(QWidget* contexte, QString titre, QString filtre, bool plusieurs)
{
  QPointer<QFileDialog> dialogue = new QFileDialog(contexte ? contexte->window() : nullptr, titre);
  dialogue->setAttribute(Qt::WA_DeleteOnClose);
  dialogue->setAcceptMode(QFileDialog::AcceptOpen);
  dialogue->setFileMode(plusieurs ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
  if (!filtre.isEmpty())
    dialogue->setNameFilter(filtre);
  const QStringList documents = QStandardPaths::standardLocations(QStandardPaths::DocumentsLocation);
  if (!documents.isEmpty())
    dialogue->setDirectory(documents.first());
  dialogue->open();
  const auto resultat = co_await qCoro(dialogue.data(), &QFileDialog::finished);
  if (!dialogue || resultat != QDialog::Accepted)
    co_return {};
  co_return dialogue->selectedFiles();
}

} // namespace

QCoro::Task<std::optional<FichierChoisi>> Dialogues::ouvrirFichier(QWidget* contexte, QString titre,
                                                                   QStringList extensions)
{
  const QString filtre = _filtre(extensions, QStringLiteral("Fichiers acceptés"));
  const QStringList chemins = co_await _choisirChemins(contexte, titre, filtre, false);
  if (chemins.isEmpty())
    co_return std::nullopt;
  co_return _lire(chemins.first());
}

QCoro::Task<std::vector<FichierChoisi>> Dialogues::choisirImages(QWidget* contexte, bool plusieurs)
{
  const QStringList extensions{QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
                               QStringLiteral("webp"), QStringLiteral("heic")};
  const QString filtre = _filtre(extensions, QStringLiteral("Images"));
  const QStringList chemins = co_await _choisirChemins(
      contexte, plusieurs ? QStringLiteral("Choisir des photos") : QStringLiteral("Choisir une photo"), filtre,
      plusieurs);
  std::vector<FichierChoisi> fichiers;
  for (const QString& chemin : chemins)
    if (auto f = _lire(chemin))
      fichiers.push_back(std::move(*f));
  co_return fichiers;
}

QCoro::Task<bool> Dialogues::confirmer(QWidget* contexte, QuestionConfirmation question)
{
  if (!contexte)
    co_return false;
  std::function<QWidget*(QWidget*)> construire = [question](QWidget* parent) -> QWidget* {
    auto* vue = new QWidget(parent);
    vue->setObjectName(QStringLiteral("confirmation"));
    auto* colonne = new QVBoxLayout(vue);
    colonne->setContentsMargins(24, 24, 24, 16);
    colonne->setSpacing(12);
    auto* titre = new QLabel(question.titre, vue);
    titre->setObjectName(QStringLiteral("titreConfirmation"));
    titre->setWordWrap(true);
    QFont police = titre->font();
    police.setPixelSize(18);
    police.setWeight(QFont::DemiBold);
    titre->setFont(police);
    colonne->addWidget(titre);
    if (!question.texte.isEmpty()) {
      auto* texte = new QLabel(question.texte, vue);
      texte->setObjectName(QStringLiteral("texteConfirmation"));
      texte->setWordWrap(true);
      colonne->addWidget(texte);
    }
    auto* boutons = new QHBoxLayout;
    boutons->addStretch(1);
    auto* non = new QPushButton(question.non, vue);
    non->setObjectName(QStringLiteral("non"));
    definirRole(non, Role::texte);
    auto* oui = new QPushButton(question.oui, vue);
    oui->setObjectName(QStringLiteral("oui"));
    definirRole(oui, question.danger ? Role::danger : Role::plein);
    QObject::connect(non, &QPushButton::clicked, vue, [vue] { fermerFormulaire(vue, false); });
    QObject::connect(oui, &QPushButton::clicked, vue, [vue] { fermerFormulaire(vue, true); });
    boutons->addWidget(non);
    boutons->addWidget(oui);
    colonne->addLayout(boutons);
    oui->setDefault(true);
    return vue;
  };
  const std::optional<bool> reponse = co_await afficherFormulaire<bool>(contexte, construire, true);
  co_return reponse.value_or(false);
}

Dialogues& Dialogues::courant()
{
  static Dialogues systeme;
  Dialogues* installe = _installe();
  return installe ? *installe : systeme;
}

Dialogues* Dialogues::installer(Dialogues* dialogues)
{
  Dialogues* precedent = _installe();
  _installe() = dialogues;
  return precedent;
}
