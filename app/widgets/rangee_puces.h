// The filter chips under a blue header's search: one horizontally scrolling row of chips, one of
// them active. The screen gives the chips (a value and a label each) and is told of a tap; it sets
// the active chip itself.
#pragma once

#include <QScrollArea>

#include <optional>
#include <utility>
#include <vector>

class OngletEnTete;

class RangeePuces : public QScrollArea {
  Q_OBJECT

public:
  explicit RangeePuces(const QString& nom, QWidget* parent = nullptr);

  // Replaces the chips; each chip's objectName is its value (prefixed by "puce_"), "puceTous" for
  // the empty value.
  void definir(const std::vector<std::pair<QString, QString>>& puces);
  void definirActive(const QString& valeur);
  QList<OngletEnTete*> puces() const { return puces_; }
  OngletEnTete* puce(const QString& valeur) const;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

Q_SIGNALS:
  void touchee(const QString& valeur);

protected:
  bool eventFilter(QObject* objet, QEvent* evenement) override;
  void showEvent(QShowEvent* evenement) override;

private:
  QWidget* rangee_;
  QList<OngletEnTete*> puces_;
  std::vector<QString> valeurs_;
};
