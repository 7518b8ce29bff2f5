// A screen whose content comes with a later part of the application: its title and a short line.
#pragma once

#include <QWidget>

class EcranProvisoire : public QWidget {
  Q_OBJECT
public:
  EcranProvisoire(const QString& titre, QWidget* parent = nullptr);
  QString titre() const { return titre_; }

private:
  QString titre_;
};
