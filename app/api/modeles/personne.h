// The person reference that every model uses: a user by id, name, initials and role code.
#pragma once

#include "api/modeles/lecture.h"

struct Personne {
  qint64 id = 0;
  QString nom;
  QString initiales;
  QString role;

  static Personne json(const json::Valeur& v);
  // The person when the value is an object, absent for anything else.
  static std::optional<Personne> ou(const json::Valeur& v);
};
