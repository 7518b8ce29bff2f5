// TEMPORARY stand-in until the facade lands.
#pragma once
#include "api/client.h"
#include "api/modeles.h"
#include <QCoroTask>
struct VersionPubliee {
  qint64 build = 0;
  std::vector<std::pair<QString, qint64>> plateformes;
  std::optional<qint64> buildPour(const QString& p) const
  {
    for (auto& [k, v] : plateformes)
      if (k == p)
        return v;
    if (p == QLatin1String("android"))
      return build;
    return std::nullopt;
  }
};
class Tenzal {
public:
  explicit Tenzal(ClientApi& a) : api(a) {}
  ClientApi& api;
  QCoro::Task<qint64> compteurNotifications()
  {
    auto d = co_await api.get(QStringLiteral("notifications/compteur/"));
    co_return d["non_lues"].entier();
  }
  QCoro::Task<std::optional<VersionPubliee>> versionPubliee()
  {
    auto d = co_await api.get(QStringLiteral("application/"));
    if (!d.racine().estObjet() || d["build"].estNul())
      co_return std::nullopt;
    VersionPubliee v;
    v.build = d["build"].entier();
    for (auto& [k, val] : d["plateformes"].entrees())
      if (val["build"].estEntier())
        v.plateformes.emplace_back(QString::fromUtf8(k.data(), k.size()), val["build"].entier());
    co_return v;
  }
};
