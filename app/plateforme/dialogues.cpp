/*
 * Asks the user for files or a yes/no answer from coroutines, without blocking the event loop. The
 * two file questions build a filter with `_filtre`, wait in `_choisirChemins` for the paths, then
 * read them through `lireFichierChoisi`, which throws on an oversized or unreadable file. The
 * confirmation instead shows a form whose buttons close it with the answer. `courant` prefers the
 * set given to `installer`; that pointer is not owned and must stay valid while it is installed.
 */
#include "plateforme/dialogues.h"

#include "socle/theme.h"
#include "widgets/couches.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>

#include <coroutine>

namespace {

Dialogues*& _installe()
{
  static Dialogues* dialogues = nullptr;
  return dialogues;
}

QString _filtre(const QStringList& extensions, const QString& libelle)
{
  if (extensions.isEmpty())
    return {};
  QStringList motifs;
  for (const QString& e : extensions) {
    motifs << QStringLiteral("*.") + e.toLower();
    // Both cases are listed for file systems that tell them apart: jpg with the label Images gives
    // "Images (*.jpg *.JPG)". An extension without letters, such as 001, would give the same
    // pattern twice, so it is listed once.
    if (e.toLower() != e.toUpper())
      motifs << QStringLiteral("*.") + e.toUpper();
  }
  return libelle + QStringLiteral(" (") + motifs.join(QLatin1Char(' ')) + QLatin1Char(')');
}

// An await resumed from the event loop after `reveiller`; only the first call counts.
struct Reveil {
  bool fini = false;
  std::coroutine_handle<> suite;
  void reveiller()
  {
    // `finished` and then `destroyed` may both arrive before the frame runs again; resuming the
    // handle twice would be undefined behaviour.
    if (fini)
      return;
    fini = true;
    // Without a handle nobody waits yet, and `await_ready` will see `fini` and skip the
    // suspension. Queuing the resume lets the signal's emitter return before the coroutine goes on
    // and disposes of the dialog.
    if (suite)
      QMetaObject::invokeMethod(qApp, [s = suite] { s.resume(); }, Qt::QueuedConnection);
  }
  // The awaiter refers to this state: an awaitable may be copied on its way to the await.
  struct Attente {
    Reveil* etat;
    bool await_ready() const noexcept { return etat->fini; }
    void await_suspend(std::coroutine_handle<> h) noexcept { etat->suite = h; }
    void await_resume() const noexcept {}
  };
  Attente attendre() { return Attente{this}; }
};

// One open-file dialog, shown without blocking the event loop; the chosen paths. A signal await
// resumes through a queued call that never comes once its object is gone: the dialog is therefore
// not deleted on close, and the wait belongs to this frame, woken by the dialog's end or by its
// deletion with its window. The dialog goes once its result and paths are read.
QCoro::Task<QStringList> _choisirChemins(QWidget* contexte, QString titre, QString filtre, bool plusieurs)
{
  // A guarded pointer, because the parent window may delete the dialog during the wait. `contexte`
  // may go the same way, so it is not used after the wait.
  QPointer<QFileDialog> dialogue = new QFileDialog(contexte ? contexte->window() : nullptr, titre);
  dialogue->setObjectName(QStringLiteral("dialogueFichier"));
  dialogue->setAcceptMode(QFileDialog::AcceptOpen);
  dialogue->setFileMode(plusieurs ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
  if (!filtre.isEmpty())
    dialogue->setNameFilter(filtre);
  const QStringList documents = QStandardPaths::standardLocations(QStandardPaths::DocumentsLocation);
  if (!documents.isEmpty())
    dialogue->setDirectory(documents.first());
  // Woken once, from the event loop; the connections end with this frame.
  QObject lien;
  int resultat = QDialog::Rejected;
  Reveil reveil;
  QObject::connect(dialogue, &QDialog::finished, &lien, [&resultat, &reveil](int r) {
    resultat = r;
    reveil.reveiller();
  });
  QObject::connect(dialogue, &QObject::destroyed, &lien, [&reveil] { reveil.reveiller(); });
  dialogue->open();
  co_await reveil.attendre();
  if (!dialogue)
    co_return {}; // closed with its window
  // The paths must be copied before the dialog is released; a rejected dialog counts as no choice.
  const QStringList chemins = resultat == QDialog::Accepted ? dialogue->selectedFiles() : QStringList();
  dialogue->deleteLater();
  co_return chemins;
}

} // namespace

QCoro::Task<std::optional<FichierChoisi>> Dialogues::ouvrirFichier(QWidget* contexte, QString titre,
                                                                   QStringList extensions)
{
  const QString filtre = _filtre(extensions, QStringLiteral("Fichiers acceptés"));
  const QStringList chemins = co_await _choisirChemins(contexte, titre, filtre, false);
  if (chemins.isEmpty())
    co_return std::nullopt;
  co_return lireFichierChoisi(chemins.first());
}

QCoro::Task<std::vector<FichierChoisi>> Dialogues::choisirImages(QWidget* contexte, bool plusieurs)
{
  const QStringList extensions{QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
                               QStringLiteral("webp"), QStringLiteral("heic")};
  const QString filtre = _filtre(extensions, QStringLiteral("Images"));
  const QStringList chemins = co_await _choisirChemins(
      contexte, plusieurs ? QStringLiteral("Choisir des photos") : QStringLiteral("Choisir une photo"),
      filtre, plusieurs);
  std::vector<FichierChoisi> fichiers;
  // The size limit applies to each file, not to their sum. An exception here discards the images
  // already read.
  for (const QString& chemin : chemins)
    fichiers.push_back(lireFichierChoisi(chemin));
  co_return fichiers;
}

QCoro::Task<bool> Dialogues::confirmer(QWidget* contexte, QuestionConfirmation question)
{
  if (!contexte)
    co_return false;
  // Builds the form's content under the parent it is given. It holds its own copy of the question,
  // so it depends on nothing but that parent.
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
    // `vue` is also the connection's context, so the handler goes away with the form.
    QObject::connect(non, &QPushButton::clicked, vue, [vue] { fermerFormulaire(vue, false); });
    QObject::connect(oui, &QPushButton::clicked, vue, [vue] { fermerFormulaire(vue, true); });
    boutons->addWidget(non);
    boutons->addWidget(oui);
    colonne->addLayout(boutons);
    oui->setDefault(true);
    return vue;
  };
  const std::optional<bool> reponse = co_await afficherFormulaire<bool>(contexte, construire, true);
  // An absent answer means the form closed without either button, which counts as a refusal.
  co_return reponse.value_or(false);
}

FichierChoisi lireFichierChoisi(const QString& chemin)
{
  const QString nom = QFileInfo(chemin).fileName();
  QFile fichier(chemin);
  const auto illisible = [&nom](const QString& raison) {
    return ErreurFichierChoisi(QStringLiteral("Impossible de lire « ") + nom + QStringLiteral(" » : ") +
                               raison);
  };
  if (!fichier.open(QIODevice::ReadOnly))
    throw illisible(fichier.errorString());
  // Checked before reading, so that an oversized file is not loaded. The limit is 200 × 1024 ×
  // 1024 = 209,715,200 bytes: a file of exactly that size passes, one byte more is refused.
  if (fichier.size() > Dialogues::tailleMaximale)
    throw ErreurFichierChoisi(QStringLiteral("Fichier trop volumineux."));
  FichierChoisi choisi{nom, fichier.readAll()};
  // `readAll` returns what it could read even after a failure, so the error state is what tells a
  // truncated result from a whole file.
  if (fichier.error() != QFileDevice::NoError)
    throw illisible(fichier.errorString());
  if (choisi.octets.size() > Dialogues::tailleMaximale) // grown since, or a size the system did not give
    throw ErreurFichierChoisi(QStringLiteral("Fichier trop volumineux."));
  return choisi;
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
