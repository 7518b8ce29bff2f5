// The photo report of an installation: the queued uploads, a strip of photos of one moment, the
// dashed add tile and the chooser of the point of sale.
#pragma once

#include "api/modeles.h"

#include <QByteArray>
#include <QCoroTask>
#include <QImage>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;

// One photo being sent, or whose sending failed; it keeps its bytes until it is stored.
struct _Envoi {
  quint64 id = 0;  // stable for the life of the screen
  QString moment;  // "avant" or "apres"
  QByteArray octets;
  QString nom;     // the file name sent
  std::optional<qint64> point;
  bool echoue = false;
  QImage apercu;   // decoded at 200 px wide, null until decoded
};

// The preview of a queued photo: decoded off the UI thread at 200 px wide.
QCoro::Task<QImage> decoderApercu(QByteArray octets);

// The white add tile's dashed primary border: 5 px dashes every 10 px, half a pixel inside.
class _Pointilles : public QWidget {
  Q_OBJECT

public:
  explicit _Pointilles(QWidget* parent = nullptr);
  QSize sizeHint() const override { return {76, 76}; }

Q_SIGNALS:
  void touche();

protected:
  void paintEvent(QPaintEvent* evenement) override;
  void mouseReleaseEvent(QMouseEvent* evenement) override;
  void keyPressEvent(QKeyEvent* evenement) override;
};

// A strip: the title, then 76 px square tiles of the stored photos, the queued uploads and the
// add tile; "Aucune photo." when there is none of the three.
class _Photos : public QWidget {
  Q_OBJECT

public:
  static constexpr int tuile = 76;

  _Photos(const QString& titre, const QList<Photo>& photos, const std::vector<const _Envoi*>& envois,
          std::function<void()> ajouter, std::function<void(quint64)> reessayer, QWidget* parent = nullptr);

  QString titre() const { return titre_; }
  int nombrePhotos() const { return nombrePhotos_; }
  int nombreEnvois() const { return nombreEnvois_; }

private:
  QString titre_;
  int nombrePhotos_ = 0;
  int nombreEnvois_ = 0;
};

// The points of sale, one boxed row each, the current one marked; a tap chooses a point.
class _ChoixPointDeVente : public QWidget {
  Q_OBJECT

public:
  _ChoixPointDeVente(const QList<PointDeVente>& points, std::optional<qint64> courant,
                     const std::function<bool(std::optional<qint64>)>& photographie,
                     std::function<void(qint64)> choisir, QWidget* parent = nullptr);

  // The location line of a point: address, store title when it differs from the name, region.
  static std::optional<QString> _lieu(const PointDeVente& point);
  QLabel* legende() const { return legende_; }

private:
  QLabel* legende_;
};

