/*
 * Builds the widgets of an installation's photo report and decodes the previews of queued photos.
 * The strip and the chooser take their data once, at construction, and have no setters, so a
 * change in photos, uploads or the current point is shown by building a new widget. Taps travel
 * the other way, through the callbacks the caller passes in, and an empty callback removes or
 * disables its action. Strip tiles are laid out by a small wrapping grid whose height follows its
 * width, while decoding runs on the global thread pool and hands its image back through a future.
 */
#include "ecrans/production/pose_photos.h"

#include "outils/cartes.h"
#include "socle/theme.h"
#include "widgets/fiche.h"
#include "widgets/communs.h"
#include "widgets/image_protegee.h"
#include "widgets/sections_travail.h"
#include "widgets/texte.h"

#include <QCoroFuture>
#include <QFuture>
#include <QGridLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPromise>
#include <QThreadPool>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace {

constexpr QRgb primaire = 0xFF14729A;
constexpr QRgb teinte = 0xFFE6F3F9;
constexpr QRgb bordure = 0xFFD3E4EC;
constexpr QRgb secondaire = 0xFF4D6B78;
constexpr QRgb vert = 0xFF1E7A3C;

// Shared by the strip's title and the chooser's count. Plain text format keeps characters such as
// "<" in a title from being read as markup.
QLabel* _legende(const QString& texte, QWidget* parent, const QString& nom)
{
  auto* l = new QLabel(texte, parent);
  l->setObjectName(nom);
  l->setTextFormat(Qt::PlainText);
  l->setWordWrap(true);
  policeTitreSection(l);
  QPalette p = l->palette();
  p.setColor(QPalette::WindowText, QColor::fromRgba(secondaire));
  l->setPalette(p);
  return l;
}

// A wrap of fixed tiles: as many per row as the width holds, 8 px apart.
class Mosaique : public QWidget {
public:
  // The side given here applies to both directions, and each added tile is forced to it.
  Mosaique(int cote, QWidget* parent) : QWidget(parent), cote_(cote) {}
  // Takes ownership of the tile through setParent. Positions are only computed in resizeEvent, so
  // tiles are to be added before the grid gets its size; one added later stays at the origin until
  // the next resize.
  void ajouter(QWidget* tuile)
  {
    tuile->setParent(this);
    tuile->setFixedSize(cote_, cote_);
    tuiles_ << tuile;
    updateGeometry();
  }
  bool hasHeightForWidth() const override { return true; }
  // The 8 added to the width stands for the gap that the last tile of a row does not need. With 76
  // px tiles and a width of 328, (328 + 8) / 84 gives 4 per row; 5 tiles then take 2 rows, so 2 *
  // 76 + 8 = 160 px.
  int heightForWidth(int largeur) const override
  {
    // Without this, zero rows would give a height of -8.
    if (tuiles_.isEmpty())
      return 0;
    // At least one per row: a width of 60 gives 68 / 84 = 0, and the next line would divide by
    // zero.
    const int parLigne = std::max(1, (largeur + 8) / (cote_ + 8));
    const int lignes = (static_cast<int>(tuiles_.size()) + parLigne - 1) / parLigne;
    return lignes * cote_ + (lignes - 1) * 8;
  }
  // Prefers four tiles and their three gaps: 4 * 76 + 24 = 328 px for the strip's tiles.
  QSize sizeHint() const override { return {cote_ * 4 + 24, heightForWidth(cote_ * 4 + 24)}; }
  QSize minimumSizeHint() const override { return {cote_, heightForWidth(cote_)}; }

protected:
  void resizeEvent(QResizeEvent*) override
  {
    // Must stay the same formula as in heightForWidth, otherwise the rows placed here would not
    // fit the height reserved there.
    const int parLigne = std::max(1, (width() + 8) / (cote_ + 8));
    for (int i = 0; i < tuiles_.size(); ++i)
      tuiles_[i]->move((i % parLigne) * (cote_ + 8), (i / parLigne) * (cote_ + 8));
  }

private:
  int cote_;
  QList<QWidget*> tuiles_;
};

// A queued photo: its preview cropped to the square under a black veil, with a spinner while it
// is sent or the retry button once it failed.
class TuileEnvoi : public QWidget {
public:
  // The state is fixed at construction: the tile copies the id and the preview and does not follow
  // later changes of the upload. A failed upload gets the button, any other the spinner.
  TuileEnvoi(const _Envoi& envoi, const std::function<void(quint64)>& reessayer, QWidget* parent)
      : QWidget(parent), apercu_(envoi.apercu)
  {
    setObjectName(QStringLiteral("envoi"));
    setProperty("idEnvoi", envoi.id);
    setProperty("echoue", envoi.echoue);
    auto* centre = new QVBoxLayout(this);
    centre->setContentsMargins(0, 0, 0, 0);
    if (envoi.echoue) {
      auto* bouton = new QToolButton(this);
      bouton->setObjectName(QStringLiteral("reessayerEnvoi"));
      definirRole(bouton, Role::icone);
      bouton->setIcon(qicone(Icone::MiseAJour, Qt::white, 28));
      bouton->setIconSize({28, 28});
      bouton->setToolTip(QStringLiteral("Réessayer l’envoi"));
      bouton->setAccessibleName(QStringLiteral("Réessayer l’envoi"));
      bouton->setCursor(Qt::PointingHandCursor);
      // Copied because the upload is only a reference here and may be gone by the time of the
      // click.
      const quint64 id = envoi.id;
      QObject::connect(bouton, &QToolButton::clicked, this, [reessayer, id] {
        if (reessayer)
          reessayer(id);
      });
      centre->addWidget(bouton, 0, Qt::AlignCenter);
    } else {
      auto* roue = new Indicateur(this, 24, Qt::white);
      roue->setObjectName(QStringLiteral("envoiEnCours"));
      centre->addWidget(roue, 0, Qt::AlignCenter);
    }
  }

protected:
  void paintEvent(QPaintEvent*) override
  {
    QPainter p(this);
    // The tint is what shows under the veil as long as the preview is null.
    p.fillRect(rect(), QColor::fromRgba(teinte));
    if (!apercu_.isNull()) {
      // Expanding makes the image cover the whole tile, and the overflow is cut by the widget's
      // edge. A 200 x 100 preview in a 76 px tile becomes 152 x 76 and starts at x = (76 - 152) /
      // 2 = -38, so its middle is visible.
      const QSize s = apercu_.size().scaled(size(), Qt::KeepAspectRatioByExpanding);
      const QRect cible((width() - s.width()) / 2, (height() - s.height()) / 2, s.width(), s.height());
      p.setRenderHint(QPainter::SmoothPixmapTransform);
      p.drawImage(cible, apercu_);
    }
    p.fillRect(rect(), QColor(0, 0, 0, 97)); // 38 % black
  }

private:
  QImage apercu_;
};

} // namespace

// Takes the bytes by value, so the caller may drop its own copy while the decoding runs. The
// awaiting thread is free to run its event loop until the future finishes.
QCoro::Task<QImage> decoderApercu(QByteArray octets)
{
  // QPromise cannot be copied; the shared pointer lets the pool's job hold it and keeps it alive
  // until the job ends.
  auto promesse = std::make_shared<QPromise<QImage>>();
  QFuture<QImage> futur = promesse->future();
  promesse->start();
  QThreadPool::globalInstance()->start([promesse, octets = std::move(octets)] {
    // The result has to be stored before finish(), which completes the future and lets the
    // coroutine go on.
    promesse->addResult(ImageProtegee::decoder(octets, 200));
    promesse->finish();
  });
  co_return co_await futur;
}

// --- _Pointilles ---

_Pointilles::_Pointilles(QWidget* parent) : QWidget(parent)
{
  setObjectName(QStringLiteral("ajouterPhoto"));
  setAccessibleName(QStringLiteral("Ajouter une photo"));
  // Without focus the tile would receive no key presses, and the keyboard could not add a photo.
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  auto* colonne = new QVBoxLayout(this);
  colonne->setContentsMargins(4, 8, 4, 8);
  colonne->setSpacing(2);
  auto* icone = new QLabel(this);
  icone->setPixmap(pixmapIcone(Icone::AppareilPhoto, QColor::fromRgba(primaire), 24, devicePixelRatioF()));
  icone->setAlignment(Qt::AlignCenter);
  auto* mot = new QLabel(QStringLiteral("ajouter"), this);
  mot->setAlignment(Qt::AlignCenter);
  mot->setStyleSheet(QStringLiteral("color: #14729A; font-size: 12px;"));
  colonne->addStretch(1);
  colonne->addWidget(icone);
  colonne->addWidget(mot);
  colonne->addStretch(1);
}

// Each loop draws two opposite sides at once. On a 76 px side the dashes start at 0, 10, up to 70,
// the last ending at 75; std::min cuts a dash that would pass the end, as on a 72 px side, where
// it stops at 72.
void _Pointilles::paintEvent(QPaintEvent*)
{
  QPainter p(this);
  p.fillRect(rect(), Qt::white);
  QPen stylo(QColor::fromRgba(primaire), 1);
  // The default square cap would lengthen each dash by half the pen width at both ends and narrow
  // the gaps.
  stylo.setCapStyle(Qt::FlatCap);
  p.setPen(stylo);
  const qreal l = width();
  const qreal h = height();
  for (qreal x = 0; x < l; x += 10) {
    const qreal fin = std::min(x + 5, l);
    p.drawLine(QPointF(x, 0.5), QPointF(fin, 0.5));
    p.drawLine(QPointF(x, h - 0.5), QPointF(fin, h - 0.5));
  }
  for (qreal y = 0; y < h; y += 10) {
    const qreal fin = std::min(y + 5, h);
    p.drawLine(QPointF(0.5, y), QPointF(0.5, fin));
    p.drawLine(QPointF(l - 0.5, y), QPointF(l - 0.5, fin));
  }
  if (hasFocus()) {
    p.setPen(QPen(QColor::fromRgba(primaire), 2));
    p.drawRect(QRectF(2, 2, l - 4, h - 4));
  }
}

// Acts on release, and only inside the tile, so a press can be cancelled by sliding off before
// letting go.
void _Pointilles::mouseReleaseEvent(QMouseEvent* evenement)
{
  if (evenement->button() == Qt::LeftButton && rect().contains(evenement->position().toPoint()))
    Q_EMIT touche();
}

// Other keys go to the base class, which leaves them unaccepted so that a parent widget can use
// them.
void _Pointilles::keyPressEvent(QKeyEvent* evenement)
{
  if (evenement->key() == Qt::Key_Space || evenement->key() == Qt::Key_Return || evenement->key() == Qt::Key_Enter) {
    Q_EMIT touche();
    return;
  }
  QWidget::keyPressEvent(evenement);
}

// --- _Photos ---

_Photos::_Photos(const QString& titre, const QList<Photo>& photos, const std::vector<const _Envoi*>& envois,
                 std::function<void()> ajouter, std::function<void(quint64)> reessayer, QWidget* parent)
    : QWidget(parent), titre_(titre), nombrePhotos_(static_cast<int>(photos.size())),
      nombreEnvois_(static_cast<int>(envois.size()))
{
  auto* colonne = new QVBoxLayout(this);
  colonne->setContentsMargins(16, 0, 16, 0);
  colonne->setSpacing(8);
  colonne->addWidget(_legende(titre, this, QStringLiteral("titrePhotos")));
  // With an add callback the grid is built even when there is nothing to show, since the add tile
  // is then its only tile.
  if (photos.isEmpty() && envois.empty() && !ajouter) {
    auto* vide = new QLabel(QStringLiteral("Aucune photo."), this);
    vide->setObjectName(QStringLiteral("aucunePhoto"));
    definirRole(vide, Role::secondaire);
    colonne->addWidget(vide);
    return;
  }
  auto* mosaique = new Mosaique(tuile, this);
  // Counts from 1 and numbers both the accessible name and the full screen title, such as "Photo
  // 2" and the strip's title followed by " · 2".
  int rang = 0;
  for (const Photo& photo : photos) {
    ++rang;
    auto* image = new ImageProtegee(photo.url, Ajustement::couvrir, QStringLiteral("Photo %1").arg(rang));
    image->setObjectName(QStringLiteral("photoStockee"));
    image->setCursor(Qt::PointingHandCursor);
    // The lambda outlives the loop's reference to the photo, so it keeps its own copies of the
    // address and title.
    const QString url = photo.url;
    const QString titrePage = titre + QStringLiteral(" · %1").arg(rang);
    connect(image, &ImageProtegee::touche, image, [image, url, titrePage] { ouvrirPhotoPleinEcran(image, url, titrePage); });
    mosaique->ajouter(image);
  }
  // The pointers need to be valid only during this constructor, because each tile copies what it
  // shows.
  for (const _Envoi* envoi : envois)
    mosaique->ajouter(new TuileEnvoi(*envoi, reessayer, nullptr));
  // An empty callback means that photos cannot be added here, so no add tile is made.
  if (ajouter) {
    auto* plus = new _Pointilles;
    connect(plus, &_Pointilles::touche, plus, [ajouter] { ajouter(); });
    mosaique->ajouter(plus);
  }
  colonne->addWidget(mosaique);
}

// --- _ChoixPointDeVente ---

std::optional<QString> _ChoixPointDeVente::_lieu(const PointDeVente& point)
{
  QStringList parties;
  if (!point.adresse.isEmpty())
    parties << point.adresse;
  // The store title is dropped when it repeats the point's name, which the row already shows
  // above. A point with an address, a store titled like itself and a region gives "address ·
  // region".
  if (point.magasin_detail && point.magasin_detail->titre != point.nom && !point.magasin_detail->titre.isEmpty())
    parties << point.magasin_detail->titre;
  if (point.magasin_detail && !point.magasin_detail->gouvernorat.isEmpty())
    parties << point.magasin_detail->gouvernorat;
  // No value, rather than an empty string, lets the row leave out its second line.
  if (parties.isEmpty())
    return std::nullopt;
  return parties.join(QStringLiteral(" · "));
}

namespace {

// One row of the chooser: name, optional location, optional directions button and a mark for
// photographed or not. The whole row acts as a button, by mouse or keyboard.
class LignePoint : public QFrame {
public:
  LignePoint(const PointDeVente& point, bool courant, bool photographie, std::function<void()> choisir, QWidget* parent)
      : QFrame(parent), choisir_(std::move(choisir))
  {
    setObjectName(QStringLiteral("point%1").arg(point.id));
    setProperty("courant", courant);
    setAccessibleName(point.nom);
    setAccessibleDescription(courant ? QStringLiteral("sélectionné") : QString());
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_StyledBackground, true);
    // The rule names this one frame, for example "QFrame#point7". QLabel is itself a QFrame, so a
    // rule on QFrame alone would also box the labels inside.
    setStyleSheet(courant ? QStringLiteral("QFrame#%1 { background: #E6F3F9; border: 2px solid #14729A; }").arg(objectName())
                          : QStringLiteral("QFrame#%1 { background: white; border: 1px solid #D3E4EC; }").arg(objectName()));
    auto* ligne = new QHBoxLayout(this);
    ligne->setContentsMargins(12, 10, 12, 10);
    ligne->setSpacing(8);
    auto* textes = new QVBoxLayout;
    textes->setSpacing(2);
    auto* nom = new QLabel(point.nom, this);
    nom->setObjectName(QStringLiteral("nomPoint"));
    nom->setTextFormat(Qt::PlainText);
    QFont f = nom->font();
    f.setPixelSize(16);
    f.setWeight(QFont::Medium);
    nom->setFont(f);
    nom->setStyleSheet(QStringLiteral("border: none; background: transparent;"));
    textes->addWidget(nom);
    if (const std::optional<QString> lieu = _ChoixPointDeVente::_lieu(point)) {
      auto* l = new TexteMultiligne(*lieu, this);
      l->setObjectName(QStringLiteral("lieuPoint"));
      l->setTextFormat(Qt::PlainText);
      definirRole(l, Role::secondaire);
      l->setStyleSheet(QStringLiteral("border: none; background: transparent;"));
      textes->addWidget(l);
    }
    ligne->addLayout(textes, 1);
    // The button takes its own clicks, so opening the directions does not also choose the point.
    if (const std::optional<QString> route = itineraireDuPoint(point)) {
      auto* bouton = new QToolButton(this);
      bouton->setObjectName(QStringLiteral("itinerairePoint"));
      definirRole(bouton, Role::icone);
      bouton->setIcon(qicone(Icone::Carte, QColor::fromRgba(primaire), 22));
      bouton->setIconSize({22, 22});
      bouton->setToolTip(QStringLiteral("Itinéraire vers ") + point.nom);
      bouton->setAccessibleName(bouton->toolTip());
      bouton->setStyleSheet(QStringLiteral("border: none;"));
      const QString lien = *route;
      connect(bouton, &QToolButton::clicked, bouton, [lien] { static_cast<void>(cartes::ouvrirMaps(lien)); });
      ligne->addWidget(bouton, 0, Qt::AlignVCenter);
    }
    auto* etat = new QLabel(this);
    etat->setObjectName(photographie ? QStringLiteral("photographie") : QStringLiteral("aPhotographier"));
    etat->setStyleSheet(QStringLiteral("border: none; background: transparent;"));
    if (photographie) {
      etat->setPixmap(pixmapIcone(Icone::CercleValide, QColor::fromRgba(vert), 22, devicePixelRatioF()));
      etat->setAccessibleName(QStringLiteral("photographié"));
    } else {
      // The pixmap is made in physical pixels and then given its ratio, so that the drawing below
      // stays in 22 px units: at a ratio of 2 it holds 44 x 44 pixels and the circle stays sharp.
      QPixmap rond(QSize(22, 22) * devicePixelRatioF());
      rond.setDevicePixelRatio(devicePixelRatioF());
      rond.fill(Qt::transparent);
      QPainter p(&rond);
      p.setRenderHint(QPainter::Antialiasing);
      p.setPen(QPen(QColor::fromRgba(secondaire), 1.8));
      p.drawEllipse(QRectF(3, 3, 16, 16));
      // The painter has to let go of the pixmap before the label takes its copy.
      p.end();
      etat->setPixmap(rond);
    }
    ligne->addWidget(etat, 0, Qt::AlignVCenter);
  }

protected:
  void mouseReleaseEvent(QMouseEvent* evenement) override
  {
    if (evenement->button() == Qt::LeftButton && rect().contains(evenement->position().toPoint()) && choisir_)
      choisir_();
  }
  void keyPressEvent(QKeyEvent* evenement) override
  {
    // Without a callback the key is not consumed and goes on to the base class.
    if ((evenement->key() == Qt::Key_Space || evenement->key() == Qt::Key_Return) && choisir_) {
      choisir_();
      return;
    }
    QFrame::keyPressEvent(evenement);
  }

private:
  std::function<void()> choisir_;
};

} // namespace

_ChoixPointDeVente::_ChoixPointDeVente(const QList<PointDeVente>& points, std::optional<qint64> courant,
                                       const std::function<bool(std::optional<qint64>)>& photographie,
                                       std::function<void(qint64)> choisir, QWidget* parent)
    : QWidget(parent)
{
  auto* colonne = new QVBoxLayout(this);
  colonne->setContentsMargins(16, 0, 16, 0);
  colonne->setSpacing(8);
  // The states are worked out before any row is built, because the legend above them needs the
  // total. This also asks the callback just once per point; 2 done out of 3 gives "2 / 3".
  int faits = 0;
  std::vector<bool> etats;
  for (const PointDeVente& p : points) {
    // Without a callback, each point counts as not photographed.
    etats.push_back(photographie && photographie(p.id));
    faits += etats.back() ? 1 : 0;
  }
  legende_ = _legende(QStringLiteral("points de vente · %1 / %2 photographiés").arg(faits).arg(points.size()), this,
                      QStringLiteral("legendePoints"));
  colonne->addWidget(legende_);
  for (int i = 0; i < points.size(); ++i) {
    const qint64 id = points[i].id;
    // An empty current point equals no id, so no row is then marked.
    colonne->addWidget(new LignePoint(points[i], courant == id, etats[static_cast<std::size_t>(i)],
                                      [choisir, id] {
                                        if (choisir)
                                          choisir(id);
                                      },
                                      this));
  }
}
