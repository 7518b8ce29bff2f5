// Pictures stored by the server, which it serves only with the session's token: the view that
// downloads and shows one, the process-wide cache of their bytes, the full-screen photo page, and
// where a new photo comes from.
#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QImage>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <optional>

class QLabel;
class QTimer;

// How a picture fills its box: cropped to cover it (thumbnails), or whole inside it (full screen).
enum class Ajustement { couvrir, contenir };

// The view of one stored picture, by its address as the model gives it (relative to the API root
// or to the server's root).
//
// A cached address shows at once; otherwise the bytes are downloaded with `Tenzal::fichier`
// (services().tenzal), put in the cache, and shown. While nothing is shown: a light tint with a
// small spinner; after a failed download, or for bytes that are not a picture, the tint with a
// broken-image icon. No message is ever shown.
//
// Changing the address keeps the current picture until the new one arrives; only the latest
// address asked is shown, so a late download of an older address fills the cache, not the view.
// Each view downloads once per address change; two views of an uncached address each download it.
//
// Pictures are decoded off the UI thread at the size they are shown (device pixels), never wider
// than `largeurDecodage`, proportions kept; a view that grows decodes again from the cached bytes.
//
// A click emits `touche`; a press held `dureeAppuiLong` ms, or the context menu, emits `appuiLong`
// (and no `touche`).
class ImageProtegee : public QWidget {
  Q_OBJECT

public:
  static constexpr int tailleCache = 40;
  static constexpr int largeurDecodage = 1200;
  static constexpr int dureeAppuiLong = 500; // ms

  enum class Etat { chargement, image, erreur };

  explicit ImageProtegee(const QString& url, Ajustement ajustement = Ajustement::couvrir,
                         const QString& libelle = {}, QWidget* parent = nullptr);
  ~ImageProtegee() override;

  // Shows another address (compared as text: the same one changes nothing).
  void definirUrl(const QString& url);
  const QString& url() const { return url_; }
  Ajustement ajustement() const { return ajustement_; }
  // The accessibility label.
  QString libelle() const { return accessibleName(); }

  // What is drawn: the picture, the spinner, or the broken-image icon.
  Etat etat() const;
  // Set by a failed download; it stays set for the life of the view, but a picture already
  // shown, or one that arrives later, is drawn instead.
  bool erreur() const { return erreur_; }
  // The picture as decoded for the current size; null when none is shown. Pictures are decoded
  // off the UI thread, bytes that arrive while the view is hidden at its first show; until a
  // picture is decoded the previous one stays (or the spinner shows).
  const QImage& image() const { return image_; }
  bool decodageEnCours() const { return enCours_ || enAttente_; }
  // The bytes shown (empty when none).
  const QByteArray& octets() const { return octets_; }
  // Downloads started by this view.
  int telechargements() const { return telechargements_; }

  // --- the cache, shared by every view of the process ---

  // Sets the bytes of an address: a known address keeps its place and gets the new bytes; a new
  // one goes last, and while more than `tailleCache` are kept, the first one put in goes. Showing
  // a cached picture never moves it.
  static void memoriser(const QString& url, const QByteArray& octets);
  static std::optional<QByteArray> enCache(const QString& url);
  // The cached addresses, first put in first.
  static QStringList adressesEnCache();
  static qint64 octetsEnCache();
  // Empties the cache (the session's user changed). A download already running when it is
  // emptied fills its view but not the cache.
  static void viderCache();
  // One more at each emptying: bytes got under an older value belong to a user who has gone.
  static std::uint64_t epoqueCache();

  // Decodes the bytes no wider than `largeurMax`, proportions kept, and, when a box is given, at
  // the smallest size that fills it with that fit (a JPEG at the next eighth of its own size up,
  // the size its decoder reaches without scaling after). Never enlarged. Null for bytes that are
  // not a picture.
  static QImage decoder(const QByteArray& octets, int largeurMax = largeurDecodage, QSize taille = {},
                        Ajustement ajustement = Ajustement::contenir);

  QSize sizeHint() const override { return {96, 96}; }

Q_SIGNALS:
  void touche();
  void appuiLong();
  // The shown state or picture changed.
  void change();

protected:
  void paintEvent(QPaintEvent* evenement) override;
  void resizeEvent(QResizeEvent* evenement) override;
  void showEvent(QShowEvent* evenement) override;
  void mousePressEvent(QMouseEvent* evenement) override;
  void mouseReleaseEvent(QMouseEvent* evenement) override;
  void contextMenuEvent(QContextMenuEvent* evenement) override;

private:
  QCoro::Task<void> _charger();
  void _montrer(const QByteArray& octets);
  void _decoder();
  void _recevoir(std::uint64_t numero, QImage image);
  QSize _tailleVoulue() const;
  void _actualiserTicker();

  QString url_;
  Ajustement ajustement_;
  QByteArray octets_;
  QImage image_;
  QSize imageSource_; // the picture's own size
  bool erreur_ = false;
  bool illisible_ = false;     // the bytes shown are not a picture
  bool enAttente_ = false;     // bytes to decode at the first show
  bool enCours_ = false;       // a decode runs
  std::uint64_t decodage_ = 0; // the latest decode asked
  int largeurDemandee_ = 0;    // its width
  std::uint64_t generation_ = 0;
  int telechargements_ = 0;
  QTimer* ticker_;
  QTimer* appui_;
  bool appuiLongEmis_ = false;
  int angle_ = 0;
};

// The full-screen photo page: a black app bar with the back button and the title in white, and
// the picture whole on black, in a viewer that pans and zooms up to five times. Pushed in a
// full-width page (`ouvrirPhotoPleinEcran`); the back button and Escape close it.
class PhotoPleinEcran : public QWidget {
  Q_OBJECT

public:
  static constexpr double zoomMaximal = 5.0;

  PhotoPleinEcran(const QString& url, const QString& titre, QWidget* parent = nullptr);

  ImageProtegee* image() const { return image_; }
  QString titre() const;
  double zoom() const { return zoom_; }
  // Zooms to `zoom` (clamped to 1..5) about a point of the viewer (its centre by default).
  void definirZoom(double zoom, std::optional<QPointF> centre = std::nullopt);
  // The picture's offset in the viewer.
  QPointF decalage() const { return decalage_; }

protected:
  bool eventFilter(QObject* objet, QEvent* evenement) override;
  void keyPressEvent(QKeyEvent* evenement) override;

private:
  void _placer();
  void _fermer();

  QWidget* vue_;
  ImageProtegee* image_;
  QLabel* titre_;
  double zoom_ = 1.0;
  QPointF decalage_;
  std::optional<QPointF> glisse_; // the last point of a drag
};

// Pushes the full-screen page of a picture on the context's navigator, full width.
void ouvrirPhotoPleinEcran(QWidget* contexte, const QString& url, const QString& titre);

// Where a new photo comes from.
enum class SourcePhoto { fichier, camera };

// The source of a new photo, or nothing when the user gives up. On the desktop the photo always
// comes from the user's files: answered at once, without a question.
QCoro::Task<std::optional<SourcePhoto>> choisirSourcePhoto(QWidget* contexte);
