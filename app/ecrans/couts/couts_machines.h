// The costs per printed m² of every machine: the editor (saved by its owner) and the modal form
// that holds it alone.
#pragma once

#include "api/modeles.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <exception>
#include <map>
#include <optional>
#include <stdexcept>
#include <utility>

class ChampNombre;
class Formulaire;
class QVBoxLayout;

// An input that cannot be read: its message is ready to show and never reaches the server.
class ErreurSaisie : public std::runtime_error {
public:
  explicit ErreurSaisie(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}
  const QString& message() const { return message_; }

private:
  QString message_;
};

// Reads an optional cost input: none for an empty one; throws nothing, answers false when unreadable.
bool lireCoutOptionnel(const QString& texte, std::optional<double>& valeur);

class CoutsMachines : public QWidget {
  Q_OBJECT

public:
  explicit CoutsMachines(QWidget* parent = nullptr);

  bool charge() const { return machines_.has_value(); }
  const std::optional<QList<Machine>>& machines() const { return machines_; }
  ChampNombre* encre(qint64 machine) const;
  ChampNombre* machine(qint64 machine) const;

  // The machines whose inputs differ from what was loaded, with the values read. Throws an
  // ErreurSaisie on the first unreadable input, and when the machines are not loaded.
  std::vector<std::pair<Machine, std::pair<std::optional<double>, std::optional<double>>>> changements() const;
  // Sends the changes one machine after the other; every input is read before the first request.
  QCoro::Task<> enregistrer();
  // Sends changes read beforehand.
  static QCoro::Task<> envoyer(
      std::vector<std::pair<Machine, std::pair<std::optional<double>, std::optional<double>>>> changements);

  QCoro::Task<> charger();

Q_SIGNALS:
  void etatChange();

private:
  void _vider();

  std::optional<QList<Machine>> machines_;
  std::map<qint64, std::pair<ChampNombre*, ChampNombre*>> champs_;
  QVBoxLayout* colonne_;
  QPointer<QWidget> vue_;
  int generation_ = 0;
};

class _FormulaireCoutsMachines : public QWidget {
  Q_OBJECT

public:
  // Sized by its form page, whose content sits in a scroll area.
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int largeur) const override;
  QSize sizeHint() const override;

  explicit _FormulaireCoutsMachines(QWidget* parent = nullptr);
  CoutsMachines* editeur() const { return editeur_; }
  Formulaire* formulaire() const { return formulaire_; }

  void _enregistrer();

private:
  QCoro::Task<> _executer();

  Formulaire* formulaire_;
  CoutsMachines* editeur_;
};
