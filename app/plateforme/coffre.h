// TEMPORARY stand-in until the platform layer lands.
#pragma once
#include <QCoroTask>
#include <QString>
#include <map>
#include <optional>
#include <stdexcept>
class CoffreSecurise {
public:
  virtual ~CoffreSecurise() = default;
  static std::unique_ptr<CoffreSecurise> systeme();
  virtual QCoro::Task<std::optional<QString>> lire(QString cle) = 0;
  virtual QCoro::Task<void> ecrire(QString cle, QString valeur) = 0;
  virtual QCoro::Task<void> supprimer(QString cle) = 0;
};
class CoffreMemoire : public CoffreSecurise {
public:
  std::map<QString, QString> valeurs;
  bool enPanne = false;
  QCoro::Task<std::optional<QString>> lire(QString cle) override
  {
    auto it = valeurs.find(cle);
    co_return it == valeurs.end() ? std::nullopt : std::optional<QString>(it->second);
  }
  QCoro::Task<void> ecrire(QString cle, QString valeur) override
  {
    if (enPanne) throw std::runtime_error("coffre indisponible");
    valeurs[cle] = valeur;
    co_return;
  }
  QCoro::Task<void> supprimer(QString cle) override
  {
    if (enPanne) throw std::runtime_error("coffre indisponible");
    valeurs.erase(cle);
    co_return;
  }
};
inline std::unique_ptr<CoffreSecurise> CoffreSecurise::systeme() { return std::make_unique<CoffreMemoire>(); }
