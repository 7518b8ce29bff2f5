// The dashboard: the header with its actions, the user line and the search bar, the four tiles
// and the blocks.
#pragma once

#include "api/modeles.h"
#include "widgets/chargeur.h"

#include <QAbstractButton>
#include <QCoroTask>
#include <QPointer>
#include <QScrollArea>
#include <QWidget>

#include <optional>
#include <vector>

class Bloc;
class EnTeteBleu;
class QGridLayout;
class QVBoxLayout;
class QLabel;
class QScrollArea;

enum class _Ton { normal, danger, accent };

struct _DonneesTableau {
  TableauDeBord tableau;
  std::optional<QList<TravailCarte>> aApprouver; // management users only
};

// What a tile shows.
struct TuileIndicateur {
  QString libelle;
  qint64 valeur = 0;
  QString sousTitre;
  _Ton ton = _Ton::normal;
  bool operator==(const TuileIndicateur&) const = default;
};

namespace tableau {
// The four tiles in order.
std::vector<TuileIndicateur> tuiles(const TableauDeBord& t, bool direction);
// "<first name> — <role>" (without the role when equal ignoring case), " · " and the date.
QString ligneUtilisateur(const Moi& moi, const QDate& jour);
} // namespace tableau

class _Indicateur : public QAbstractButton {
  Q_OBJECT
public:
  _Indicateur(const TuileIndicateur& tuile, QWidget* parent = nullptr);
  const TuileIndicateur& tuile() const { return tuile_; }
  void definir(const TuileIndicateur& tuile);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

protected:
  void paintEvent(QPaintEvent* evenement) override;

private:
  TuileIndicateur tuile_;
};

// The four tiles: four per row from 720 px, else two, 12 px apart.
class _Indicateurs : public QWidget {
  Q_OBJECT
public:
  _Indicateurs(const std::vector<TuileIndicateur>& tuiles, QWidget* parent = nullptr);
  // The same four tiles, showing new values.
  void definir(const std::vector<TuileIndicateur>& tuiles);
  int parLigne() const { return parLigne_; }
  QList<_Indicateur*> tuiles() const { return tuiles_; }

protected:
  void resizeEvent(QResizeEvent* evenement) override;

private:
  void _disposer(int parLigne);
  QGridLayout* grille_;
  QList<_Indicateur*> tuiles_;
  int parLigne_ = 0;
};

class EcranTableauDeBord : public QWidget {
  Q_OBJECT
public:
  explicit EcranTableauDeBord(QWidget* parent = nullptr);

  static QCoro::Task<_DonneesTableau> _charger();
  ChargeurBase* chargeur() const { return chargeur_; }
  EnTeteBleu* entete() const { return entete_; }
  QScrollArea* defilement() const { return defilement_; }
  // Whether the body is in two columns.
  bool large() const { return large_; }
  QCoro::Task<> _actualiser();

protected:
  void resizeEvent(QResizeEvent* evenement) override;
  void showEvent(QShowEvent* evenement) override;

private:
  void _construireEnTete();
  QWidget* _construire(QWidget* parent);
  // Updates the tiles and blocks in place from the data held.
  void _remplir();
  // Puts the blocks shown in their column(s) for the width.
  void _disposer();
  void _toucherTuile(int index);

  EnTeteBleu* entete_ = nullptr;
  Chargeur<_DonneesTableau>* chargeur_ = nullptr;
  QPointer<QScrollArea> defilement_;
  bool large_ = false;
  std::optional<bool> bureau_;
  // The body, made once with the view.
  QVBoxLayout* corps_ = nullptr;
  _Indicateurs* tuiles_ = nullptr;
  QWidget* gauche_ = nullptr;
  QWidget* droite_ = nullptr;
  QWidget* unique_ = nullptr;
  Bloc* approbations_ = nullptr;
  Bloc* etapes_ = nullptr;
  Bloc* urgents_ = nullptr;
  Bloc* absents_ = nullptr;
  Bloc* machines_ = nullptr;
  Bloc* alertes_ = nullptr;
  // What each block shows now.
  QString signatureApprobations_, signatureEtapes_, signatureAbsents_, signatureMachines_, signatureAlertes_;
};
