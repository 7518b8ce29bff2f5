// A launcher that records what it is asked to open, installed for as long as it lives.
#pragma once

#include "plateforme/lanceur.h"

#include <QList>
#include <QUrl>

class LanceurEnregistreur : public Lanceur {
public:
  LanceurEnregistreur() : precedent_(Lanceur::installer(this)) {}
  ~LanceurEnregistreur() override { Lanceur::installer(precedent_); }
  LanceurEnregistreur(const LanceurEnregistreur&) = delete;
  LanceurEnregistreur& operator=(const LanceurEnregistreur&) = delete;

  bool ouvrir(const QUrl& adresse) override
  {
    ouverts << adresse;
    return reponse;
  }

  QList<QUrl> ouverts;
  bool reponse = true; // what the system answers

private:
  Lanceur* precedent_;
};
