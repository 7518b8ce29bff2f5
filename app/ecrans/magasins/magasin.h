// The store screen: header with the ways to find the store, its furniture type by type, the
// dressing jobs linked to it, its files, notes, survey sources and traceability.
#pragma once

#include "api/modeles.h"

#include <QCoroTask>
#include <QWidget>

#include <optional>

template <typename T> class Chargeur;
class CorpsFiche;

class EcranMagasin : public QWidget {
  Q_OBJECT

public:
  explicit EcranMagasin(qint64 id, QWidget* parent = nullptr);

  qint64 id() const { return id_; }
  Chargeur<Magasin>* chargeur() const { return chargeur_; }
  bool peutModifier() const { return modifiable_; }

  void _remplacer(const Magasin& magasin);
  void _modifier();
  void _mobilier(std::optional<MobilierMagasin> mobilier, std::optional<QString> type);
  void _supprimer();
  static QString _tracabilite(const Magasin& magasin);

private:
  QCoro::Task<> _modifierTache(Magasin magasin);
  QCoro::Task<> _mobilierTache(Magasin magasin, std::optional<MobilierMagasin> mobilier, std::optional<QString> type);
  const Magasin* _magasin() const;

  qint64 id_;
  bool modifiable_ = false;
  Chargeur<Magasin>* chargeur_ = nullptr;
};

// The loaded view: its blocks are built again for each store given; the scroll position stays.
class _VueMagasin : public QWidget {
  Q_OBJECT

public:
  _VueMagasin(EcranMagasin* ecran, QWidget* parent);
  void definir(const Magasin& magasin);

private:
  QWidget* _enTete(const Magasin& m, QWidget* parent);
  QWidget* _sectionMobilier(const Magasin& m, const QString& type, QWidget* parent);
  QWidget* _habillages(const Magasin& m, QWidget* parent);

  EcranMagasin* ecran_;
  CorpsFiche* corps_;
};
