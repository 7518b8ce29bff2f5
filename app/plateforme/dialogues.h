// The modal questions a screen asks the user: a file to open, images to send, a yes/no
// confirmation. One set of dialogs for the process, which a test replaces with one whose answers
// it gives in advance.
#pragma once

#include "api/client.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class QWidget;

// A file the user chose: its name without folder, and its bytes.
struct FichierChoisi {
  QString nom;
  QByteArray octets;
};

// A chosen file that cannot be sent: too big, or unreadable. Its French message is shown like a
// server error's.
class ErreurFichierChoisi : public ErreurApi {
public:
  explicit ErreurFichierChoisi(const QString& message) : ErreurApi(message) {}
};

// Reads a chosen file whole. Throws ErreurFichierChoisi: "Fichier trop volumineux." beyond
// Dialogues::tailleMaximale, else the file's name and the system's reason when it cannot be read.
FichierChoisi lireFichierChoisi(const QString& chemin);

// A yes/no question: a dialog with the title, the text under it (none when empty), the "non" button
// then the "oui" button, red when `danger`.
struct QuestionConfirmation {
  QString titre;
  QString texte;
  QString oui = QStringLiteral("Confirmer");
  QString non = QStringLiteral("Annuler");
  bool danger = false;
};

class Dialogues {
public:
  virtual ~Dialogues() = default;

  // The system's file-open dialog with a title and the allowed extensions (without dot, any
  // case; empty: every file). Nothing when the user cancels; throws ErreurFichierChoisi when the
  // chosen file is too big or cannot be read.
  virtual QCoro::Task<std::optional<FichierChoisi>> ouvrirFichier(QWidget* contexte, QString titre,
                                                                  QStringList extensions);

  // Images from the user's files: one, or several when `plusieurs`. Empty when cancelled. The
  // files come as they are on the disk. Throws ErreurFichierChoisi for the first chosen file that
  // is too big or cannot be read (then none is answered).
  virtual QCoro::Task<std::vector<FichierChoisi>> choisirImages(QWidget* contexte, bool plusieurs);

  // Asks the question in a dialog over the context's window; true for "oui". False without a
  // context, and when the dialog is dismissed.
  virtual QCoro::Task<bool> confirmer(QWidget* contexte, QuestionConfirmation question);

  // The dialogs in use: the ones installed, else the system's.
  static Dialogues& courant();
  // Installs a set of dialogs (null: the system's again); answers the one it replaces.
  static Dialogues* installer(Dialogues* dialogues);

  // Files larger than this are refused by the file dialogs.
  static constexpr qint64 tailleMaximale = 200ll * 1024 * 1024;
};
