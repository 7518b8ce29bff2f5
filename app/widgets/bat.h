// Proofs: the signed-proof upload panel of the action frame and the button that opens a proof.
#pragma once

#include "api/modeles.h"
#include "widgets/chargeur.h"

#include <QCoroTask>
#include <QPushButton>
#include <QWidget>

#include <functional>

class ChampTexte;
class QLabel;
class QProgressBar;

// The extensions accepted for a signed proof, lower case.
const QStringList& extensionsBat();
// Whether the file name ends with an accepted extension, in any case.
bool extensionBatAcceptee(const QString& nom);

// Explanation, optional note and the button that picks a picture or PDF and uploads it. The note
// is kept when the upload fails; `definir` takes a reloaded job without touching the note.
class DepotBat : public QWidget {
  Q_OBJECT

public:
  inline static const QString refus = QStringLiteral("Choisissez un PDF ou une image (JPG, PNG, WEBP).");

  DepotBat(const Travail& travail, std::function<QCoro::Task<void>()> recharger, QWidget* parent = nullptr);
  void definir(const Travail& travail);
  qint64 travail() const { return travail_.id; }
  QLabel* explication() const { return explication_; }
  ChampTexte* note() const { return note_; }
  QPushButton* bouton() const { return bouton_; }
  bool occupe() const { return occupe_; }

  QCoro::Task<void> _fichier();
  QCoro::Task<void> _envoyer(QByteArray octets, QString nom);

private:
  void _occuper(bool occupe);

  Travail travail_;
  std::function<QCoro::Task<void>()> recharger_;
  bool occupe_ = false;
  QLabel* explication_;
  ChampTexte* note_;
  QPushButton* bouton_;
  QProgressBar* progression_;
};

// "Voir le BAT v<version>": downloads the proof once per press and opens it with the system; the
// spinner stands in place of the eye meanwhile.
class BoutonBat : public BoutonAttente {
  Q_OBJECT

public:
  explicit BoutonBat(const Bat& bat, QWidget* parent = nullptr);
  QCoro::Task<void> _ouvrir();

private:
  Bat bat_;
};
