// The vehicle screen: header, body-panel measurements with the manufacturer's estimate for the
// standard panels not measured yet, overall dimensions, files, notes, sources and traceability.
#pragma once

#include "api/modeles.h"

#include <QCoroTask>
#include <QWidget>

#include <optional>

template <typename T> class Chargeur;
class CorpsFiche;
class QVBoxLayout;

// The same text with each run of three digits or more, millimetres, written in centimetres in
// the French number format ("5413" → "541,3", "1800–1880" → "180–188"). A run too long for a
// 64-bit number is converted on its text.
QString mmEnCm(const QString& texte);
// "≈ L × H cm" from the overall dimensions, for the side ("cote") and the back ("arriere") of a
// small or large van; absent otherwise.
std::optional<QString> estimationConstructeur(const Vehicule& vehicule, const QString& piece);

class EcranVehicule : public QWidget {
  Q_OBJECT

public:
  explicit EcranVehicule(qint64 id, QWidget* parent = nullptr);

  qint64 id() const { return id_; }
  Chargeur<Vehicule>* chargeur() const { return chargeur_; }
  bool peutModifier() const { return modifiable_; }

  // Shows the vehicle that the server answered, without a reload.
  void _remplacer(const Vehicule& vehicule);
  void _modifier();
  void _mesure(std::optional<MesureVehicule> mesure = std::nullopt, std::optional<QString> piece = std::nullopt);
  void _supprimer();
  static QString _tracabilite(const Vehicule& vehicule);

private:
  QCoro::Task<> _modifierTache(Vehicule vehicule);
  QCoro::Task<> _mesureTache(Vehicule vehicule, std::optional<MesureVehicule> mesure, std::optional<QString> piece);
  const Vehicule* _vehicule() const;

  qint64 id_;
  bool modifiable_ = false;
  Chargeur<Vehicule>* chargeur_ = nullptr;
};

// The loaded view: its blocks are built again for each vehicle given; the scroll position stays.
class _VueVehicule : public QWidget {
  Q_OBJECT

public:
  _VueVehicule(EcranVehicule* ecran, QWidget* parent);
  void definir(const Vehicule& vehicule);

private:
  QWidget* _enTete(const Vehicule& v, QWidget* parent);
  QWidget* _mesures(const Vehicule& v, QWidget* parent);
  QWidget* _dimensions(const Vehicule& v, QWidget* parent);

  EcranVehicule* ecran_;
  CorpsFiche* corps_;
};
