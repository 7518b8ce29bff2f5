/*
 * Shows pictures fetched by address, as a widget and as a full-screen page. The bytes come from a
 * cache common to all the views or from the service; _montrer checks their header, _decoder
 * decodes them in the thread pool and _recevoir puts the image on screen. Two counters discard
 * late results: generation_ for fetches, decodage_ for decodes. Widget members are touched on the
 * UI thread alone, and both the coroutine and the decode task check a QPointer before coming back
 * to the view. The page places one such view inside a viewport and turns wheel, gestures, keys and
 * drags into a zoom and an offset.
 */
#include "widgets/image_protegee.h"

#include "api/tenzal.h"
#include "socle/navigation.h"
#include "socle/services.h"
#include "socle/theme.h"
#include "widgets/icones.h"
#include "widgets/texte.h"

#include <QBuffer>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QGestureEvent>
#include <QHBoxLayout>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {

// Entries are searched one by one, which suits a small number of them; the front is the oldest and
// the first to go.
struct Cache {
  std::vector<std::pair<QString, QByteArray>> entrees; // in the order put in
  std::uint64_t epoque = 0;                            // one more at each emptying
};

// One cache for the process, without a lock. The pool task works on its own copy of the bytes and
// does not come here.
Cache& _cache()
{
  static Cache cache;
  return cache;
}

// An alpha of 110 out of 255, about 43%, keeps the broken-picture icon discreet on the tinted
// background.
const QColor _pale()
{
  QColor c = QColor::fromRgba(couleurs::texteSecondaire);
  c.setAlpha(110);
  return c;
}

} // namespace

// --- cache ---

std::uint64_t ImageProtegee::epoqueCache()
{
  // Comparing this number before and after a wait tells whether the cache was emptied in between.
  return _cache().epoque;
}

// Stores the encoded bytes, not the decoded pixels. An address already present gets its new bytes
// in place and keeps its age.
void ImageProtegee::memoriser(const QString& url, const QByteArray& octets)
{
  auto& entrees = _cache().entrees;
  for (auto& [adresse, contenu] : entrees)
    if (adresse == url) {
      contenu = octets;
      return;
    }
  entrees.emplace_back(url, octets);
  // The oldest entry leaves first, whether or not it was read lately. With a limit of 3, adding D
  // to A, B, C leaves B, C, D.
  while (entrees.size() > static_cast<std::size_t>(tailleCache))
    entrees.erase(entrees.begin());
}

// Reading does not change the order of eviction. The array returned shares its data with the entry
// and stays valid if the entry is removed later.
std::optional<QByteArray> ImageProtegee::enCache(const QString& url)
{
  for (const auto& [adresse, contenu] : _cache().entrees)
    if (adresse == url)
      return contenu;
  return std::nullopt;
}

QStringList ImageProtegee::adressesEnCache()
{
  QStringList r;
  for (const auto& entree : _cache().entrees)
    r << entree.first;
  return r;
}

qint64 ImageProtegee::octetsEnCache()
{
  qint64 total = 0;
  for (const auto& entree : _cache().entrees)
    total += entree.second.size();
  return total;
}

void ImageProtegee::viderCache()
{
  _cache().entrees.clear();
  // A fetch begun before this point sees a different number when it ends, and so does not put its
  // bytes back into the emptied cache.
  ++_cache().epoque;
}

// --- decoding ---

namespace {

// The width to decode a picture of that size at, for a box of `taille` device pixels (none: its own).
int _largeurVoulue(QSize source, int largeurMax, QSize taille, Ajustement ajustement)
{
  // The source must not be empty, as its sides divide below. For 4000 × 3000 in a box of 400 ×
  // 400, contenir takes the smaller scale, 0.1, and gives 400; couvrir takes 0.1333 and gives 534.
  int largeur = std::min(source.width(), std::max(1, largeurMax));
  if (taille.isValid() && !taille.isEmpty()) {
    const double ex = double(taille.width()) / source.width();
    const double ey = double(taille.height()) / source.height();
    const double echelle = ajustement == Ajustement::couvrir ? std::max(ex, ey) : std::min(ex, ey);
    // Rounded up so the picture is not a pixel short. The tiny subtraction stops an exact 400
    // computed as 400.0000000001 from becoming 401. The result stays at or below the source's
    // width: nothing is enlarged here.
    largeur = std::min(largeur, std::max(1, static_cast<int>(std::ceil(source.width() * echelle - 1e-9))));
  }
  return largeur;
}

} // namespace

// Works on its arguments alone, which lets _decoder run it on a pool thread. Empty or unreadable
// bytes give a null image.
QImage ImageProtegee::decoder(const QByteArray& octets, int largeurMax, QSize taille, Ajustement ajustement)
{
  if (octets.isEmpty())
    return {};
  QBuffer tampon;
  tampon.setData(octets);
  tampon.open(QIODevice::ReadOnly);
  QImageReader lecteur(&tampon);
  lecteur.setAutoTransform(true);
  const QSize source = lecteur.size();
  // Qt scales a two-colour picture into black and white dots: such a picture is read whole, then
  // scaled in colour.
  const bool deuxCouleurs =
      lecteur.imageFormat() == QImage::Format_Mono || lecteur.imageFormat() == QImage::Format_MonoLSB;
  // Kept apart from `largeur`, which the JPEG step may raise: a two-colour picture is scaled after
  // reading, straight to the width wanted.
  int largeurDeuxCouleurs = largeurMax;
  // When the header gives no size, the picture is read whole and the last check of the method
  // brings it under the cap.
  if (source.isValid() && !source.isEmpty()) {
    int largeur = _largeurVoulue(source, largeurMax, taille, ajustement);
    largeurDeuxCouleurs = largeur;
    // A JPEG decodes fastest at a multiple of an eighth of its size, with no scaling after: the
    // next such width up, within the cap.
    if (lecteur.format() == "jpeg" && largeur < source.width()) {
      // Both divisions round up. For a width of 534 out of 4000: (4272 + 3999) / 4000 = 2 eighths,
      // then (8000 + 7) / 8 = 1000 pixels.
      const int huitiemes = (largeur * 8 + source.width() - 1) / source.width();
      const int juste = (source.width() * huitiemes + 7) / 8;
      if (juste <= std::min(largeurMax, source.width()))
        largeur = juste;
    }
    // The height follows the width, with a floor of 1: a 4000 × 3 strip at 400 would otherwise
    // round 0.3 down to 0.
    if (largeur < source.width() && !deuxCouleurs) {
      const int hauteur =
          std::max(1, static_cast<int>(std::lround(double(source.height()) * largeur / source.width())));
      lecteur.setScaledSize({largeur, hauteur});
    }
  }
  QImage image = lecteur.read();
  if (deuxCouleurs && !image.isNull()) {
    // Smooth scaling needs intermediate greys, which a two-colour format cannot hold.
    image = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                          : QImage::Format_RGB32);
    if (image.width() > largeurDeuxCouleurs)
      image = image.scaledToWidth(largeurDeuxCouleurs, Qt::SmoothTransformation);
  }
  // Catches a picture whose size was unknown, and one whose sides were exchanged by the
  // orientation applied while reading.
  if (!image.isNull() && image.width() > largeurMax)
    image = image.scaledToWidth(largeurMax, Qt::SmoothTransformation);
  return image;
}

// --- view ---

ImageProtegee::ImageProtegee(const QString& url, Ajustement ajustement, const QString& libelle,
                             QWidget* parent)
    : QWidget(parent), url_(url), ajustement_(ajustement), ticker_(new QTimer(this)), appui_(new QTimer(this))
{
  setObjectName(QStringLiteral("imageProtegee"));
  setAccessibleName(libelle);
  setAttribute(Qt::WA_OpaquePaintEvent, false);
  ticker_->setInterval(40);
  connect(ticker_, &QTimer::timeout, this, [this] {
    // 12 degrees every 40 ms is 30 steps a turn, or 1.2 seconds.
    angle_ = (angle_ + 12) % 360;
    update();
  });
  appui_->setSingleShot(true);
  appui_->setInterval(dureeAppuiLong);
  connect(appui_, &QTimer::timeout, this, [this] {
    // Set before the signal so that the release ending this same press is not also taken for a
    // touch.
    appuiLongEmis_ = true;
    Q_EMIT appuiLong();
  });
  // Nobody awaits the task. With cached bytes it runs to its end inside the constructor and emits
  // change() before anyone can connect, so a creator should read etat() once as well.
  static_cast<void>(_charger());
}

ImageProtegee::~ImageProtegee() = default;

void ImageProtegee::definirUrl(const QString& url)
{
  if (url == url_)
    return;
  url_ = url;
  static_cast<void>(_charger());
}

ImageProtegee::Etat ImageProtegee::etat() const
{
  // A decoded picture takes precedence over the error flags; loading is what remains when there is
  // neither picture nor error.
  if (!image_.isNull())
    return Etat::image;
  if (erreur_ || illisible_)
    return Etat::erreur;
  return Etat::chargement;
}

QCoro::Task<void> ImageProtegee::_charger()
{
  // A later call raises the member, and the older fetch then finds that its own number no longer
  // matches.
  const std::uint64_t generation = ++generation_;
  const QString adresse = url_;
  if (std::optional<QByteArray> octets = enCache(adresse)) {
    _montrer(*octets);
    co_return;
  }
  Tenzal* tenzal = services().tenzal;
  if (!tenzal || adresse.isEmpty()) {
    erreur_ = true;
    _actualiserTicker();
    update();
    Q_EMIT change();
    co_return;
  }
  ++telechargements_;
  _actualiserTicker();
  // The widget may be deleted during the wait, so what is needed before the check that follows
  // lives in locals of the coroutine.
  QPointer<ImageProtegee> garde(this);
  const std::uint64_t epoque = _cache().epoque;
  QByteArray octets;
  bool echec = false;
  try {
    octets = co_await tenzal->fichier(adresse);
  } catch (...) {
    echec = true;
  }
  // Bytes fetched for a user who has gone since are not kept for the next one.
  if (!echec && !octets.isEmpty() && epoque == _cache().epoque)
    memoriser(adresse, octets);
  // Storing the bytes above used no member, so a download is kept even if its view is gone.
  // Members come next: the pointer is tested first, then the generation.
  if (!garde || generation != garde->generation_)
    co_return;
  if (echec) {
    erreur_ = true;
    _actualiserTicker();
    update();
    Q_EMIT change();
    co_return;
  }
  _montrer(octets);
}

// In device pixels: 200 × 150 at a ratio of 2 gives 400 × 300. Before any layout the size hint
// stands in for an empty size.
QSize ImageProtegee::_tailleVoulue() const
{
  const QSize taille = size().isEmpty() ? sizeHint() : size();
  return taille * devicePixelRatioF();
}

void ImageProtegee::_decoder()
{
  enAttente_ = false;
  // Makes any decode still running outdated; its result will be dropped on arrival.
  const std::uint64_t numero = ++decodage_;
  const QSize taille = _tailleVoulue();
  largeurDemandee_ = imageSource_.isValid() && !imageSource_.isEmpty()
                         ? _largeurVoulue(imageSource_, largeurDecodage, taille, ajustement_)
                         : largeurDecodage;
  enCours_ = true;
  // Decoded off the UI thread: a bank of photos opens without a pause; the latest asked is shown.
  QPointer<ImageProtegee> garde(this);
  // The task holds its own reference to the bytes, so replacing octets_ meanwhile does not disturb
  // it.
  QThreadPool::globalInstance()->start([garde, numero, octets = octets_, taille, ajustement = ajustement_] {
    QImage image = decoder(octets, largeurDecodage, taille, ajustement);
    QCoreApplication* application = QCoreApplication::instance();
    if (!application)
      return;
    // Posted to the application object, not to the view, which may be destroyed at any moment on
    // the other thread. The QPointer is then tested on the UI thread, where the view lives.
    QMetaObject::invokeMethod(
        application,
        [garde, numero, image = std::move(image)]() mutable {
          if (garde)
            garde->_recevoir(numero, std::move(image));
        },
        Qt::QueuedConnection);
  });
}

void ImageProtegee::_recevoir(std::uint64_t numero, QImage image)
{
  // If decode 2 was asked while 1 ran, result 1 is ignored even when it arrives last.
  if (numero != decodage_)
    return;
  enCours_ = false;
  illisible_ = image.isNull();
  image_ = std::move(image);
  _actualiserTicker();
  update();
  Q_EMIT change();
}

void ImageProtegee::_montrer(const QByteArray& octets)
{
  octets_ = octets;
  bool lisible = false;
  {
    // Reads the header alone, which is enough to reject unreadable bytes and to learn the size
    // before choosing a width.
    QBuffer tampon(&octets_);
    tampon.open(QIODevice::ReadOnly);
    QImageReader lecteur(&tampon);
    lecteur.setAutoTransform(true);
    lisible = lecteur.canRead();
    imageSource_ = lecteur.size();
  }
  if (!lisible) {
    ++decodage_; // a decode still running is for bytes no longer shown
    enCours_ = false;
    enAttente_ = false;
    illisible_ = true;
    image_ = QImage();
  } else if (isVisible()) {
    _decoder();
  } else {
    enAttente_ = true; // decoded at the first show, at its laid-out size
  }
  _actualiserTicker();
  update();
  Q_EMIT change();
}

void ImageProtegee::showEvent(QShowEvent* evenement)
{
  QWidget::showEvent(evenement);
  if (enAttente_)
    _decoder();
}

// To be called after each change of state. The running timer is not started again, as that would
// restart its interval and delay the next step.
void ImageProtegee::_actualiserTicker()
{
  const bool tourne = etat() == Etat::chargement;
  if (tourne && !ticker_->isActive())
    ticker_->start();
  else if (!tourne)
    ticker_->stop();
}

void ImageProtegee::resizeEvent(QResizeEvent* evenement)
{
  QWidget::resizeEvent(evenement);
  if (enAttente_ || octets_.isEmpty() || illisible_ || !imageSource_.isValid() || imageSource_.isEmpty())
    return;
  // Decoded again only when the view now needs more pixels than it has or is being given.
  const int voulue = _largeurVoulue(imageSource_, largeurDecodage, _tailleVoulue(), ajustement_);
  // While a decode runs, the width it was asked for counts, so a series of resize events does not
  // start one decode per event.
  const int disponible = enCours_ ? largeurDemandee_ : image_.width();
  // One pixel of tolerance absorbs rounding: 533 available for 534 wanted is enough. A view made
  // smaller keeps its image.
  if (disponible + 1 < voulue)
    _decoder();
}

void ImageProtegee::paintEvent(QPaintEvent*)
{
  QPainter p(this);
  const QRectF cadre = rect();
  if (!image_.isNull()) {
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // For 400 × 300 in a square of 200, couvrir gives about 267 × 200 with the sides clipped,
    // contenir 200 × 150 with 25 free above and below.
    const QSizeF source = image_.size();
    QSizeF cible =
        source.scaled(cadre.size(), ajustement_ == Ajustement::couvrir ? Qt::KeepAspectRatioByExpanding
                                                                       : Qt::KeepAspectRatio);
    const QRectF zone(cadre.center() - QPointF(cible.width() / 2, cible.height() / 2), cible);
    p.setClipRect(cadre);
    p.drawImage(zone, image_);
    return;
  }
  p.fillRect(cadre, QColor::fromRgba(couleurs::teinte));
  if (etat() == Etat::erreur) {
    // A third of the shorter side, within 16 and 48: 90 gives 30, 30 gives 16, 300 gives 48.
    const int cote = std::clamp(std::min(width(), height()) / 3, 16, 48);
    const QPixmap icone = pixmapIcone(Icone::ImageCassee, _pale(), cote, devicePixelRatioF());
    p.drawPixmap(QPointF(cadre.center().x() - cote / 2.0, cadre.center().y() - cote / 2.0), icone);
    return;
  }
  // The small spinner: 22 px, stroke 2.
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF roue(cadre.center() - QPointF(10, 10), QSizeF(20, 20));
  QColor fond = QColor::fromRgba(couleurs::primaire);
  fond.setAlpha(50);
  p.setPen(QPen(fond, 2));
  p.drawEllipse(roue);
  p.setPen(QPen(QColor::fromRgba(couleurs::primaire), 2, Qt::SolidLine, Qt::FlatCap));
  // Qt counts arcs in sixteenths of a degree, counterclockwise; the minus sign makes the
  // 100-degree arc turn clockwise.
  p.drawArc(roue, -angle_ * 16, 100 * 16);
}

void ImageProtegee::mousePressEvent(QMouseEvent* evenement)
{
  if (evenement->button() != Qt::LeftButton) {
    QWidget::mousePressEvent(evenement);
    return;
  }
  appuiLongEmis_ = false;
  // With no listener for the long press the timer stays off, and a slow press still ends as a
  // touch.
  if (isSignalConnected(QMetaMethod::fromSignal(&ImageProtegee::appuiLong)))
    appui_->start();
  evenement->accept();
}

void ImageProtegee::mouseReleaseEvent(QMouseEvent* evenement)
{
  if (evenement->button() != Qt::LeftButton) {
    QWidget::mouseReleaseEvent(evenement);
    return;
  }
  appui_->stop();
  // Reads and clears the flag together, so one long press cancels one touch. A release outside the
  // view counts for nothing.
  const bool long_ = std::exchange(appuiLongEmis_, false);
  if (!long_ && rect().contains(evenement->position().toPoint()))
    Q_EMIT touche();
  evenement->accept();
}

void ImageProtegee::contextMenuEvent(QContextMenuEvent* evenement)
{
  if (!isSignalConnected(QMetaMethod::fromSignal(&ImageProtegee::appuiLong))) {
    evenement->ignore();
    return;
  }
  // Stops the press timer so that the same gesture is not announced a second time. Without a
  // listener the event is ignored above and goes on to the parent.
  appui_->stop();
  evenement->accept();
  Q_EMIT appuiLong();
}

// --- full-screen page ---

PhotoPleinEcran::PhotoPleinEcran(const QString& url, const QString& titre, QWidget* parent) : QWidget(parent)
{
  setObjectName(QStringLiteral("photoPleinEcran"));
  // Black with white texts through the style sheet's role, which a palette alone would not
  // withstand.
  setAutoFillBackground(true);
  QPalette noir = palette();
  noir.setColor(QPalette::Window, Qt::black);
  noir.setColor(QPalette::WindowText, Qt::white);
  setPalette(noir);
  definirRole(this, Role::photo);
  setFocusPolicy(Qt::StrongFocus);

  auto* colonne = new QVBoxLayout(this);
  colonne->setContentsMargins(0, 0, 0, 0);
  colonne->setSpacing(0);

  auto* barre = new QWidget(this);
  barre->setObjectName(QStringLiteral("barrePhoto"));
  barre->setAutoFillBackground(true);
  barre->setPalette(noir);
  definirRole(barre, Role::photo);
  barre->setFixedHeight(56);
  auto* ligne = new QHBoxLayout(barre);
  ligne->setContentsMargins(6, 0, 16, 0);
  ligne->setSpacing(8);
  auto* retour = new QToolButton(barre);
  retour->setObjectName(QStringLiteral("retour"));
  definirRole(retour, Role::icone);
  retour->setIcon(qicone(Icone::Retour, Qt::white, 24));
  retour->setIconSize({24, 24});
  retour->setFixedSize(44, 44);
  retour->setCursor(Qt::PointingHandCursor);
  retour->setToolTip(QStringLiteral("Retour"));
  retour->setAccessibleName(QStringLiteral("Retour"));
  connect(retour, &QToolButton::clicked, this, &PhotoPleinEcran::_fermer);
  ligne->addWidget(retour);
  titre_ = new TexteLigne(titre, barre);
  titre_->setObjectName(QStringLiteral("titrePhoto"));
  titre_->setTextFormat(Qt::PlainText);
  // Ignored lets a long title shrink with the bar instead of widening the page.
  titre_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  ligne->addWidget(titre_, 1);
  colonne->addWidget(barre);

  vue_ = new QWidget(this);
  vue_->setObjectName(QStringLiteral("visionneuse"));
  vue_->setAutoFillBackground(true);
  vue_->setPalette(noir);
  definirRole(vue_, Role::photo);
  vue_->setAttribute(Qt::WA_AcceptTouchEvents);
  vue_->grabGesture(Qt::PinchGesture);
  // The viewport's events arrive in eventFilter, which spares a subclass for it.
  vue_->installEventFilter(this);
  colonne->addWidget(vue_, 1);

  // The view is in no layout: _placer sets its geometry, first when the viewport is resized. It
  // lets mouse events through so that drags and double clicks reach the viewport.
  image_ = new ImageProtegee(url, Ajustement::contenir, titre, vue_);
  image_->setAttribute(Qt::WA_TransparentForMouseEvents);
}

QString PhotoPleinEcran::titre() const
{
  return titre_->text();
}

void PhotoPleinEcran::_fermer()
{
  if (Route* r = routeDe(this))
    r->fermer();
}

void PhotoPleinEcran::keyPressEvent(QKeyEvent* evenement)
{
  if (evenement->key() == Qt::Key_Escape) {
    _fermer();
    return;
  }
  if (evenement->key() == Qt::Key_Plus || evenement->key() == Qt::Key_Equal) {
    definirZoom(zoom_ * 1.25);
    return;
  }
  if (evenement->key() == Qt::Key_Minus) {
    definirZoom(zoom_ / 1.25);
    return;
  }
  QWidget::keyPressEvent(evenement);
}

void PhotoPleinEcran::definirZoom(double zoom, std::optional<QPointF> centre)
{
  zoom = std::clamp(zoom, 1.0, zoomMaximal);
  // Without a given point the centre of the viewport is held. With an offset of 0, going from zoom
  // 1 to 2 around x = 100 gives 100 - 100 × 2 = -100, and the content at 100 is still drawn at
  // -100 + 200 = 100. The old zoom_ is needed for this, so it is replaced afterwards.
  const QPointF point = centre.value_or(QRectF(vue_->rect()).center());
  // The point under the given one stays where it is.
  decalage_ = point - (point - decalage_) * (zoom / zoom_);
  zoom_ = zoom;
  _placer();
}

// Keeps the content covering the viewport: 400 wide at zoom 2, the offset stays between -400 and
// 0, and at zoom 1 it can only be 0. This relies on a zoom of at least 1, or the clamp's bounds
// would be reversed. The new geometry may lead the view to decode again at a larger width.
void PhotoPleinEcran::_placer()
{
  const QSizeF vue = vue_->size();
  const QSizeF taille = vue * zoom_;
  decalage_.setX(std::clamp(decalage_.x(), vue.width() - taille.width(), 0.0));
  decalage_.setY(std::clamp(decalage_.y(), vue.height() - taille.height(), 0.0));
  image_->setGeometry(QRectF(decalage_, taille).toRect());
}

bool PhotoPleinEcran::eventFilter(QObject* objet, QEvent* evenement)
{
  if (objet != vue_)
    return QWidget::eventFilter(objet, evenement);
  switch (evenement->type()) {
  case QEvent::Resize:
    _placer();
    break;
  case QEvent::Wheel: {
    auto* molette = static_cast<QWheelEvent*>(evenement);
    // A wheel notch is 120 units; a touchpad sending 30 zooms by a quarter of a notch, 1.25 to the
    // power 0.25.
    const double crans = molette->angleDelta().y() / 120.0;
    if (crans != 0)
      definirZoom(zoom_ * std::pow(1.25, crans), molette->position());
    return true;
  }
  case QEvent::Gesture: {
    auto* geste = static_cast<QGestureEvent*>(evenement);
    if (auto* pincement = static_cast<QPinchGesture*>(geste->gesture(Qt::PinchGesture))) {
      // The factor is relative to the previous gesture event, hence the product with the current
      // zoom. The centre comes in screen coordinates and has to be mapped to the viewport.
      if (pincement->changeFlags() & QPinchGesture::ScaleFactorChanged)
        definirZoom(zoom_ * pincement->scaleFactor(), vue_->mapFromGlobal(pincement->centerPoint()));
      geste->accept(pincement);
      return true;
    }
    break;
  }
  case QEvent::NativeGesture: {
    auto* geste = static_cast<QNativeGestureEvent*>(evenement);
    if (geste->gestureType() == Qt::ZoomNativeGesture) {
      // The value is a relative increase: 0.1 multiplies the zoom by 1.1.
      definirZoom(zoom_ * (1.0 + geste->value()), geste->position());
      return true;
    }
    break;
  }
  case QEvent::MouseButtonDblClick: {
    auto* souris = static_cast<QMouseEvent*>(evenement);
    // Switches between the fitted picture and 2.5 times around the pointer; any zoom above 1 goes
    // back to 1.
    definirZoom(zoom_ > 1.0 ? 1.0 : 2.5, souris->position());
    return true;
  }
  case QEvent::MouseButtonPress: {
    auto* souris = static_cast<QMouseEvent*>(evenement);
    if (souris->button() == Qt::LeftButton) {
      glisse_ = souris->position();
      vue_->setCursor(Qt::ClosedHandCursor);
      return true;
    }
    break;
  }
  case QEvent::MouseMove: {
    auto* souris = static_cast<QMouseEvent*>(evenement);
    if (glisse_) {
      // Moves by the distance since the last event, not since the press, so glisse_ has to follow
      // the pointer. After hitting an edge the picture moves back as soon as the drag turns round.
      decalage_ += souris->position() - *glisse_;
      glisse_ = souris->position();
      _placer();
      return true;
    }
    break;
  }
  case QEvent::MouseButtonRelease:
    if (glisse_) {
      glisse_.reset();
      vue_->unsetCursor();
      return true;
    }
    break;
  default:
    break;
  }
  return QWidget::eventFilter(objet, evenement);
}

void ouvrirPhotoPleinEcran(QWidget* contexte, const QString& url, const QString& titre)
{
  Navigateur* navigateur = Navigateur::pour(contexte);
  // Outside a navigator there is nowhere to push the page, so the call does nothing.
  if (!navigateur)
    return;
  auto* page = new PageTenzal(
      [url, titre](QWidget* parent) -> QWidget* {
        auto* photo = new PhotoPleinEcran(url, titre, parent);
        // The focus, which the keyboard shortcuts need, is asked for on the next turn of the event
        // loop, once the page has been built. Using the page as the timer's context cancels the
        // call if it is deleted first.
        QTimer::singleShot(0, photo, [photo] { photo->setFocus(Qt::OtherFocusReason); });
        return photo;
      },
      true);
  navigateur->pousser(page);
}

QCoro::Task<std::optional<SourcePhoto>> choisirSourcePhoto(QWidget* contexte)
{
  Q_UNUSED(contexte);
  // Finishes without suspending and without asking anything: the answer is the file source,
  // whatever the context. The optional and the task let callers await it as they would a real
  // choice.
  co_return SourcePhoto::fichier;
}
