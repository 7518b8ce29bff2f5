// Dialogs whose answers a test gives in advance, installed for as long as they live. Each question
// takes the next answer of its queue; an empty queue answers "cancelled" (no file, no image, no).
// A file or image question first takes the next failure of `echecs`, when there is one: it then
// throws ErreurFichierChoisi with that message, as the real dialogs do for a file too big or
// unreadable.
#pragma once

#include "plateforme/dialogues.h"

#include <QList>

#include <deque>

class DialoguesTest : public Dialogues {
public:
  DialoguesTest() : precedent_(Dialogues::installer(this)) {}
  ~DialoguesTest() override { Dialogues::installer(precedent_); }
  DialoguesTest(const DialoguesTest&) = delete;
  DialoguesTest& operator=(const DialoguesTest&) = delete;

  QCoro::Task<std::optional<FichierChoisi>> ouvrirFichier(QWidget*, QString titre,
                                                          QStringList extensions) override
  {
    titresFichier << titre;
    extensionsDemandees << extensions;
    _echouerPeutEtre();
    if (fichiers.empty())
      co_return std::nullopt;
    std::optional<FichierChoisi> f = std::move(fichiers.front());
    fichiers.pop_front();
    co_return f;
  }

  QCoro::Task<std::vector<FichierChoisi>> choisirImages(QWidget*, bool plusieurs) override
  {
    imagesPlusieurs << plusieurs;
    _echouerPeutEtre();
    if (images.empty())
      co_return {};
    std::vector<FichierChoisi> choix = std::move(images.front());
    images.pop_front();
    co_return choix;
  }

  QCoro::Task<bool> confirmer(QWidget*, QuestionConfirmation question) override
  {
    questions << question;
    if (confirmations.empty())
      co_return false;
    const bool oui = confirmations.front();
    confirmations.pop_front();
    co_return oui;
  }

  // Answers to come, in order.
  std::deque<std::optional<FichierChoisi>> fichiers;
  std::deque<std::vector<FichierChoisi>> images;
  std::deque<bool> confirmations;
  std::deque<QString> echecs;
  // What was asked.
  QStringList titresFichier;
  QList<QStringList> extensionsDemandees;
  QList<bool> imagesPlusieurs;
  QList<QuestionConfirmation> questions;

private:
  void _echouerPeutEtre()
  {
    if (echecs.empty())
      return;
    const QString message = echecs.front();
    echecs.pop_front();
    throw ErreurFichierChoisi(message);
  }

  Dialogues* precedent_;
};
