// A printing machine with its state, queue, speed and costs.
#pragma once

#include "api/modeles/lecture.h"

struct Machine {
  qint64 id = 0;
  QString nom;       // "nom", else "nom_court"
  QString nom_court; // "nom_court", else "nom"
  QString code;
  std::optional<double> laize_max_cm;
  QString statut; // "ok", "maintenance", "panne"
  QString note_statut;
  qint64 file_attente = 0;
  qint64 elements_en_file = 0;
  double m2_en_file = 0;
  double m2_mois = 0;
  std::optional<double> cout_encre_m2;
  std::optional<double> cout_machine_m2;
  std::optional<double> vitesse_m2_h;
  std::optional<qint64> minutes_en_file;

  static Machine json(const json::Valeur& v);
};
