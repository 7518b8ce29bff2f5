/*
 * Turns SVG text into a flat list of filled and stroked shapes, then paints that list into a
 * rectangle of the caller's choice. charger walks the XML with a stack of inherited styles; each
 * shape element becomes a QPainterPath with its final colours, pen and transform, so dessiner
 * needs no tree. Path data, point lists, transforms and lengths all go through the same small
 * number reader. A load must succeed before drawing: otherwise dessiner does nothing.
 */
#include "plateforme/svg/rendu_svg.h"

#include <QFile>
#include <QPaintDevice>
#include <QPainter>
#include <QPen>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <cmath>

namespace plateforme {

namespace {

// The presentation attributes that <g> passes on to its children.
struct Style {
  // An empty optional means "none", that is, no paint. The defaults are SVG's own: black fill, no
  // stroke, width 1.
  std::optional<QColor> remplissage = QColor(Qt::black);
  std::optional<QColor> trait;
  qreal epaisseur = 1;
  Qt::PenCapStyle bout = Qt::FlatCap;
  Qt::PenJoinStyle jonction = Qt::SvgMiterJoin;
  qreal limiteOnglet = 4;
  Qt::FillRule regle = Qt::WindingFill;
  // opacite is the product along the ancestors, while the other two are replaced by the nearest
  // value. charger multiplies them into the alpha of the colours.
  qreal opacite = 1, opaciteRemplissage = 1, opaciteTrait = 1;
  // Leads from the element's own coordinates to those of the viewBox, ancestors included.
  QTransform transformation;
};

// Reads numbers one after the other in path data, point lists and transforms.
class Lecteur {
public:
  // Keeps a view, not a copy: the text must outlive the reader.
  explicit Lecteur(QStringView texte) : t_(texte) {}

  void blancs()
  {
    while (i_ < t_.size() && (t_[i_].isSpace() || t_[i_] == u','))
      ++i_;
  }
  bool fini()
  {
    blancs();
    return i_ >= t_.size();
  }
  // Past the end this gives a null QChar, which is no letter, digit or sign, so callers need no
  // bounds check.
  QChar courant() const { return i_ < t_.size() ? t_[i_] : QChar(); }
  void avancer() { ++i_; }
  bool nombreSuit()
  {
    blancs();
    const QChar c = courant();
    return c.isDigit() || c == u'-' || c == u'+' || c == u'.';
  }
  // An arc flag: a single 0 or 1, which may touch what follows.
  std::optional<bool> drapeau()
  {
    // After the radii, "0 0110 10" is the angle 0, the flags 0 and 1, then the end point 10 10.
    // nombre would have taken 0110 as one number.
    blancs();
    if (courant() == u'0' || courant() == u'1') {
      const bool v = courant() == u'1';
      ++i_;
      return v;
    }
    return std::nullopt;
  }
  // Stops at the first character that cannot continue the number, so "10-5.5.5" gives 10, -5.5 and
  // .5: a sign counts only at the start, and a second point opens a new number.
  std::optional<qreal> nombre()
  {
    blancs();
    const qsizetype debut = i_;
    if (i_ < t_.size() && (t_[i_] == u'-' || t_[i_] == u'+'))
      ++i_;
    bool chiffres = false, point = false;
    while (i_ < t_.size()) {
      const QChar c = t_[i_];
      if (c.isDigit())
        chiffres = true;
      else if (c == u'.' && !point)
        point = true;
      else
        break;
      ++i_;
    }
    // The exponent is taken only if digits follow it: "2e3" is 2000, but "2em" gives 2 and leaves
    // the reader on the e.
    if (chiffres && i_ < t_.size() && (t_[i_] == u'e' || t_[i_] == u'E')) {
      qsizetype j = i_ + 1;
      if (j < t_.size() && (t_[j] == u'-' || t_[j] == u'+'))
        ++j;
      if (j < t_.size() && t_[j].isDigit()) {
        i_ = j;
        while (i_ < t_.size() && t_[i_].isDigit())
          ++i_;
      }
    }
    // A lone sign or point is given back, so the position is that of the unread text.
    if (!chiffres) {
      i_ = debut;
      return std::nullopt;
    }
    bool ok = false;
    const qreal v = t_.mid(debut, i_ - debut).toDouble(&ok);
    // An overflowing value such as 1e999 is refused here, with the reader already past its digits.
    return ok && std::isfinite(v) ? std::optional<qreal>(v) : std::nullopt;
  }

private:
  QStringView t_;
  qsizetype i_ = 0;
};

// The point at parameter t: computed on an ellipse along the axes, then turned by phi and moved to
// the centre.
QPointF _ellipse(QPointF centre, qreal rx, qreal ry, qreal cosPhi, qreal sinPhi, qreal t)
{
  const qreal x = rx * std::cos(t), y = ry * std::sin(t);
  return {centre.x() + cosPhi * x - sinPhi * y, centre.y() + sinPhi * x + cosPhi * y};
}

// The derivative of _ellipse with respect to t; the centre drops out. _arc places its control
// points along it.
QPointF _tangente(qreal rx, qreal ry, qreal cosPhi, qreal sinPhi, qreal t)
{
  const qreal x = -rx * std::sin(t), y = ry * std::cos(t);
  return {cosPhi * x - sinPhi * y, sinPhi * x + cosPhi * y};
}

// An elliptical arc in endpoint form, as cubic curves (conversion to the centre form first).
void _arc(QPainterPath& p, QPointF depuis, qreal rx, qreal ry, qreal angle, bool grand, bool sens,
          QPointF vers)
{
  if (depuis == vers)
    return;
  rx = std::abs(rx);
  ry = std::abs(ry);
  // With a flat radius there is no ellipse, and SVG asks for a straight line.
  if (rx == 0 || ry == 0) {
    p.lineTo(vers);
    return;
  }
  const qreal phi = angle * M_PI / 180.0, cosPhi = std::cos(phi), sinPhi = std::sin(phi);
  const qreal dx = (depuis.x() - vers.x()) / 2, dy = (depuis.y() - vers.y()) / 2;
  const qreal x1 = cosPhi * dx + sinPhi * dy, y1 = -sinPhi * dx + cosPhi * dy;
  // Above 1, the ellipse is too small to reach both ends, and both radii grow by the same factor
  // until it just does. With radii 5 and ends 20 apart, lambda is 4 and the radii become 10.
  const qreal lambda = (x1 * x1) / (rx * rx) + (y1 * y1) / (ry * ry);
  if (lambda > 1) {
    rx *= std::sqrt(lambda);
    ry *= std::sqrt(lambda);
  }
  const qreal num = rx * rx * ry * ry - rx * rx * y1 * y1 - ry * ry * x1 * x1;
  const qreal den = rx * rx * y1 * y1 + ry * ry * x1 * x1;
  // Rounding can bring num slightly below 0 when the ellipse only just fits, which would make the
  // root NaN.
  qreal coef = den > 0 ? std::sqrt(std::max<qreal>(0, num / den)) : 0;
  // Two ellipses pass through both ends; the pair of flags selects the centre by this sign.
  if (grand == sens)
    coef = -coef;
  const qreal cx1 = coef * rx * y1 / ry, cy1 = -coef * ry * x1 / rx;
  const QPointF centre(cosPhi * cx1 - sinPhi * cy1 + (depuis.x() + vers.x()) / 2,
                       sinPhi * cx1 + cosPhi * cy1 + (depuis.y() + vers.y()) / 2);
  const qreal ux = (x1 - cx1) / rx, uy = (y1 - cy1) / ry, vx = (-x1 - cx1) / rx, vy = (-y1 - cy1) / ry;
  const qreal t1 = std::atan2(uy, ux);
  qreal delta = std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
  // atan2 gives the shorter way round. A full turn is added or removed when that runs against the
  // direction asked for by sens.
  if (!sens && delta > 0)
    delta -= 2 * M_PI;
  else if (sens && delta < 0)
    delta += 2 * M_PI;
  // One cubic covers at most a quarter turn, to stay close to the ellipse. A half circle gives 2
  // pieces with k about 0.552; the 1e-9 stops rounding from adding a third.
  const int morceaux = std::max(1, static_cast<int>(std::ceil(std::abs(delta) / (M_PI / 2) - 1e-9)));
  const qreal pas = delta / morceaux, k = 4.0 / 3.0 * std::tan(pas / 4);
  qreal t = t1;
  for (int n = 0; n < morceaux; ++n) {
    const qreal t2 = t + pas;
    const QPointF a = _ellipse(centre, rx, ry, cosPhi, sinPhi, t),
                  b = _ellipse(centre, rx, ry, cosPhi, sinPhi, t2);
    // The last piece ends on the exact point requested, not on the computed one, so the next
    // segment joins without a gap.
    p.cubicTo(a + k * _tangente(rx, ry, cosPhi, sinPhi, t), b - k * _tangente(rx, ry, cosPhi, sinPhi, t2),
              n + 1 == morceaux ? vers : b);
    t = t2;
  }
}

// Has three outcomes: a colour, nullopt with *ignorer false for "none", and *ignorer true when the
// value is empty, "inherit" or unknown. In the last case the caller must keep the colour it
// already has.
std::optional<QColor> _couleur(const QString& valeur, bool* ignorer)
{
  const QString v = valeur.trimmed();
  *ignorer = v.isEmpty() || v == QLatin1String("inherit");
  if (v == QLatin1String("none") || v == QLatin1String("transparent"))
    return std::nullopt;
  static const QRegularExpression rgb(
      QStringLiteral(R"(^rgb\(\s*([\d.]+)\s*,\s*([\d.]+)\s*,\s*([\d.]+)\s*\)$)"));
  if (const auto m = rgb.match(v); m.hasMatch())
    return QColor(qBound(0, m.captured(1).toInt(), 255), qBound(0, m.captured(2).toInt(), 255),
                  qBound(0, m.captured(3).toInt(), 255));
  const QColor c = QColor::fromString(v);
  if (!c.isValid()) {
    *ignorer = true;
    return std::nullopt;
  }
  return c;
}

QTransform _transformation(const QString& texte)
{
  QTransform resultat;
  static const QRegularExpression fonction(
      QStringLiteral(R"((matrix|translate|scale|rotate|skewX|skewY)\s*\(([^)]*)\))"));
  auto it = fonction.globalMatch(texte);
  while (it.hasNext()) {
    const auto m = it.next();
    Lecteur l(m.capturedView(2));
    std::vector<qreal> a;
    while (auto n = l.nombre())
      a.push_back(*n);
    // A function with an unsuitable number of arguments leaves t as the identity and so has no
    // effect.
    const QString nom = m.captured(1);
    QTransform t;
    if (nom == QLatin1String("matrix") && a.size() == 6)
      t = QTransform(a[0], a[1], a[2], a[3], a[4], a[5]);
    else if (nom == QLatin1String("translate") && !a.empty())
      t.translate(a[0], a.size() > 1 ? a[1] : 0);
    else if (nom == QLatin1String("scale") && !a.empty())
      t.scale(a[0], a.size() > 1 ? a[1] : a[0]);
    else if (nom == QLatin1String("rotate") && !a.empty()) {
      // Qt applies the last call first: the point is moved so that the pivot is the origin,
      // turned, then moved back.
      if (a.size() == 3)
        t.translate(a[1], a[2]).rotate(a[0]).translate(-a[1], -a[2]);
      else
        t.rotate(a[0]);
    } else if (nom == QLatin1String("skewX") && !a.empty())
      t.shear(std::tan(a[0] * M_PI / 180), 0);
    else if (nom == QLatin1String("skewY") && !a.empty())
      t.shear(0, std::tan(a[0] * M_PI / 180));
    // The rightmost function acts first, as SVG wants, and Qt puts the first transform to act on
    // the left. With "translate(10) scale(2)", x = 3 becomes 6, then 16.
    resultat = t * resultat;
  }
  return resultat;
}

// Reads the leading number and drops what follows, so "12px" is 12. The default serves when there
// is no number at all.
qreal _longueur(QStringView v, qreal defaut = 0)
{
  Lecteur l(v);
  const auto n = l.nombre();
  return n ? *n : defaut;
}

void _appliquer(Style& s, const QString& nom, const QString& valeur)
{
  bool ignorer = false;
  if (nom == QLatin1String("fill")) {
    const auto c = _couleur(valeur, &ignorer);
    if (!ignorer)
      s.remplissage = c;
  } else if (nom == QLatin1String("stroke")) {
    const auto c = _couleur(valeur, &ignorer);
    if (!ignorer)
      s.trait = c;
  } else if (nom == QLatin1String("stroke-width")) {
    // An unreadable width leaves the inherited one in place.
    s.epaisseur = _longueur(valeur, s.epaisseur);
  } else if (nom == QLatin1String("stroke-linecap")) {
    s.bout = valeur == QLatin1String("round")    ? Qt::RoundCap
             : valeur == QLatin1String("square") ? Qt::SquareCap
                                                 : Qt::FlatCap;
  } else if (nom == QLatin1String("stroke-linejoin")) {
    s.jonction = valeur == QLatin1String("round")   ? Qt::RoundJoin
                 : valeur == QLatin1String("bevel") ? Qt::BevelJoin
                                                    : Qt::SvgMiterJoin;
  } else if (nom == QLatin1String("stroke-miterlimit")) {
    s.limiteOnglet = _longueur(valeur, 4);
  } else if (nom == QLatin1String("fill-rule")) {
    s.regle = valeur == QLatin1String("evenodd") ? Qt::OddEvenFill : Qt::WindingFill;
  } else if (nom == QLatin1String("opacity")) {
    // s starts as a copy of the parent, so a shape at 0.5 inside a group at 0.5 ends at 0.25.
    s.opacite *= qBound<qreal>(0, _longueur(valeur, 1), 1);
  } else if (nom == QLatin1String("fill-opacity")) {
    s.opaciteRemplissage = qBound<qreal>(0, _longueur(valeur, 1), 1);
  } else if (nom == QLatin1String("stroke-opacity")) {
    s.opaciteTrait = qBound<qreal>(0, _longueur(valeur, 1), 1);
  }
}

Style _style(const Style& parent, const QXmlStreamAttributes& attributs)
{
  Style s = parent;
  s.opacite = parent.opacite; // multiplied below, not inherited as such
  for (const auto& a : attributs) {
    const QString nom = a.name().toString();
    if (nom == QLatin1String("style")) {
      for (const QString& declaration : a.value().toString().split(u';', Qt::SkipEmptyParts)) {
        const auto deux = declaration.indexOf(u':');
        // A declaration without a colon, or with nothing before it, is skipped.
        if (deux > 0)
          _appliquer(s, declaration.left(deux).trimmed(), declaration.mid(deux + 1).trimmed());
      }
    } else if (nom == QLatin1String("transform")) {
      // The element's own transform acts first, then the parent's, which already includes its
      // ancestors.
      s.transformation = _transformation(a.value().toString()) * parent.transformation;
    } else {
      _appliquer(s, nom, a.value().toString().trimmed());
    }
  }
  return s;
}

// Returns an empty path for shapes without a usable size, such as a circle of radius 0; charger
// then leaves them out.
QPainterPath _forme(QStringView element, const QXmlStreamAttributes& a)
{
  auto n = [&](const char* nom) { return _longueur(a.value(QLatin1String(nom))); };
  QPainterPath p;
  if (element == u"path") {
    p = RenduSvg::chemin(a.value(QLatin1String("d")).toString());
  } else if (element == u"rect") {
    const qreal w = n("width"), h = n("height");
    if (w > 0 && h > 0) {
      qreal rx = n("rx"), ry = n("ry");
      // A single radius given stands for both. Each is then limited to half its side: rx = 8 on a
      // width of 10 becomes 5.
      if (a.hasAttribute(QLatin1String("rx")) && !a.hasAttribute(QLatin1String("ry")))
        ry = rx;
      if (a.hasAttribute(QLatin1String("ry")) && !a.hasAttribute(QLatin1String("rx")))
        rx = ry;
      if (rx > 0 && ry > 0)
        p.addRoundedRect(QRectF(n("x"), n("y"), w, h), std::min(rx, w / 2), std::min(ry, h / 2));
      else
        p.addRect(QRectF(n("x"), n("y"), w, h));
    }
  } else if (element == u"circle") {
    const qreal r = n("r");
    if (r > 0)
      p.addEllipse(QPointF(n("cx"), n("cy")), r, r);
  } else if (element == u"ellipse") {
    if (n("rx") > 0 && n("ry") > 0)
      p.addEllipse(QPointF(n("cx"), n("cy")), n("rx"), n("ry"));
  } else if (element == u"line") {
    p.moveTo(n("x1"), n("y1"));
    p.lineTo(n("x2"), n("y2"));
  } else if (element == u"polyline" || element == u"polygon") {
    Lecteur l(a.value(QLatin1String("points")));
    bool premier = true;
    for (;;) {
      const auto x = l.nombre();
      // y is read only once x was, so an odd coordinate at the end is dropped and the earlier
      // points stay.
      const auto y = x ? l.nombre() : std::nullopt;
      if (!y)
        break;
      if (premier)
        p.moveTo(*x, *y);
      else
        p.lineTo(*x, *y);
      premier = false;
    }
    if (element == u"polygon" && !premier)
      p.closeSubpath();
  }
  return p;
}

} // namespace

// Each turn of the loop handles one command with one set of numbers. commande survives from turn
// to turn, so further numbers without a letter repeat it.
QPainterPath RenduSvg::chemin(const QString& d)
{
  QPainterPath p;
  Lecteur l(d);
  QPointF courant, debutSousChemin, dernierControle;
  QChar commande, precedente;
  while (!l.fini()) {
    if (l.courant().isLetter()) {
      commande = l.courant();
      l.avancer();
    } else if (commande.isNull()) {
      break; // data that does not start with a command
    }
    const bool relatif = commande.isLower();
    // Fixed before any point is read: in a relative curve, the control points and the end all
    // count from the point where the curve starts.
    const QPointF base = relatif ? courant : QPointF();
    auto point = [&]() -> std::optional<QPointF> {
      const auto x = l.nombre();
      const auto y = x ? l.nombre() : std::nullopt;
      if (!y)
        return std::nullopt;
      return QPointF(*x, *y) + base;
    };
    const QChar c = commande.toUpper();
    bool lu = true;
    if (c == u'Z') {
      p.closeSubpath();
      courant = debutSousChemin;
      dernierControle = courant;
      precedente = c;
      continue; // takes no numbers
    }
    if (c == u'M') {
      if (auto q = point()) {
        p.moveTo(*q);
        courant = debutSousChemin = *q;
        // "m10 10 5 0" thus moves to (10, 10), then draws a line to (15, 10). c still holds M for
        // the rest of this turn.
        commande = relatif ? u'l' : u'L'; // pairs after a move are lines
      } else
        lu = false;
    } else if (c == u'L') {
      if (auto q = point()) {
        p.lineTo(*q);
        courant = *q;
      } else
        lu = false;
    } else if (c == u'H') {
      if (auto x = l.nombre()) {
        courant.setX(*x + (relatif ? courant.x() : 0));
        p.lineTo(courant);
      } else
        lu = false;
    } else if (c == u'V') {
      if (auto y = l.nombre()) {
        courant.setY(*y + (relatif ? courant.y() : 0));
        p.lineTo(courant);
      } else
        lu = false;
    } else if (c == u'C' || c == u'S') {
      // The smooth form mirrors the last control point about the current one: at (10, 0) after a
      // control at (8, 4), c1 is (12, -4). Without a cubic just before, it is the current point
      // itself.
      std::optional<QPointF> c1;
      if (c == u'C')
        c1 = point();
      else
        c1 = (precedente == u'C' || precedente == u'S') ? 2 * courant - dernierControle : courant;
      const auto c2 = c1 ? point() : std::nullopt;
      const auto fin = c2 ? point() : std::nullopt;
      // Nothing is drawn until the whole set is read, so a truncated curve leaves no partial
      // segment.
      if (fin) {
        p.cubicTo(*c1, *c2, *fin);
        dernierControle = *c2;
        courant = *fin;
      } else
        lu = false;
    } else if (c == u'Q' || c == u'T') {
      // The same mirroring for quadratics, but only after Q or T: a cubic's control point is not
      // reused here.
      std::optional<QPointF> c1;
      if (c == u'Q')
        c1 = point();
      else
        c1 = (precedente == u'Q' || precedente == u'T') ? 2 * courant - dernierControle : courant;
      const auto fin = c1 ? point() : std::nullopt;
      if (fin) {
        p.quadTo(*c1, *fin);
        dernierControle = *c1;
        courant = *fin;
      } else
        lu = false;
    } else if (c == u'A') {
      // The values depend on each other in a chain, so the first one missing empties all that
      // follow and testing fin is enough.
      const auto rx = l.nombre();
      const auto ry = rx ? l.nombre() : std::nullopt;
      const auto angle = ry ? l.nombre() : std::nullopt;
      const auto grand = angle ? l.drapeau() : std::nullopt;
      const auto sens = grand ? l.drapeau() : std::nullopt;
      const auto fin = sens ? point() : std::nullopt;
      if (fin) {
        _arc(p, courant, *rx, *ry, *angle, *grand, *sens, *fin);
        courant = *fin;
      } else
        lu = false;
    } else {
      lu = false;
    }
    if (!lu)
      break; // malformed data: what was read so far is kept, as browsers do
    // Outside curves there is no control point to mirror, so it is brought back to the current
    // point.
    if (c != u'C' && c != u'S' && c != u'Q' && c != u'T')
      dernierControle = courant;
    precedente = c;
    if (!l.nombreSuit() && !l.fini() && !l.courant().isLetter())
      break;
  }
  return p;
}

bool RenduSvg::chargerFichier(const QString& fichier)
{
  QFile f(fichier);
  if (!f.open(QIODevice::ReadOnly)) {
    // A file that cannot be opened also discards the picture loaded before.
    formes_.clear();
    valide_ = false;
    return false;
  }
  return charger(f.readAll());
}

bool RenduSvg::charger(const QByteArray& contenu)
{
  // Emptied first, so that an early return leaves an invalid object rather than the previous
  // picture.
  formes_.clear();
  vue_ = {};
  taille_ = {};
  valide_ = false;
  QXmlStreamReader xml(contenu);
  // Holds one style per open element that is drawn or is a group, the root at the bottom; the top
  // is the parent of the next element.
  std::vector<Style> pile;
  bool racine = false;
  int ignores = 0; // depth inside elements that are not drawn (defs, title, ...)
  while (!xml.atEnd()) {
    const auto jeton = xml.readNext();
    if (jeton == QXmlStreamReader::StartElement) {
      const QStringView nom = xml.name();
      const auto attributs = xml.attributes();
      if (!racine) {
        if (nom != u"svg")
          return false;
        racine = true;
        Lecteur l(attributs.value(QLatin1String("viewBox")));
        const auto x = l.nombre(), y = l.nombre(), w = l.nombre(), h = l.nombre();
        // A viewBox that is incomplete or has a side of 0 or less is passed over.
        if (x && y && w && h && *w > 0 && *h > 0)
          vue_ = QRectF(*x, *y, *w, *h);
        // A missing size comes from the viewBox, and failing that is 100. viewBox "0 0 24 24"
        // alone gives 24 × 24; with width 48 the size is 48 × 24 and the view stays 24 × 24.
        const qreal largeur = _longueur(attributs.value(QLatin1String("width")), vue_.width());
        const qreal hauteur = _longueur(attributs.value(QLatin1String("height")), vue_.height());
        taille_ = QSize(qRound(largeur > 0 ? largeur : 100), qRound(hauteur > 0 ? hauteur : 100));
        if (vue_.isEmpty())
          vue_ = QRectF(QPointF(0, 0), QSizeF(taille_));
        pile.push_back(_style(Style(), attributs));
        // A transform on the root element is dropped; its colours and pen settings are still
        // inherited.
        pile.back().transformation = QTransform();
        continue;
      }
      if (ignores || (nom != u"g" && nom != u"path" && nom != u"rect" && nom != u"circle" &&
                      nom != u"ellipse" && nom != u"line" && nom != u"polyline" && nom != u"polygon")) {
        // Once inside an undrawn element, everything below it counts too: <defs><path/></defs>
        // goes 1, 2, 1, 0 and never touches pile.
        ++ignores;
        continue;
      }
      const Style s = _style(pile.back(), attributs);
      // Shapes are pushed as well as groups, because each end tag outside ignored elements pops
      // one style.
      pile.push_back(s);
      if (nom == u"g")
        continue;
      Forme f;
      f.chemin = _forme(nom, attributs);
      f.chemin.setFillRule(s.regle);
      f.transformation = s.transformation;
      if (s.remplissage) {
        QColor c = *s.remplissage;
        c.setAlphaF(c.alphaF() * s.opacite * s.opaciteRemplissage);
        f.remplissage = c;
      }
      if (s.trait && s.epaisseur > 0) {
        QColor c = *s.trait;
        c.setAlphaF(c.alphaF() * s.opacite * s.opaciteTrait);
        f.trait = c;
      }
      f.epaisseur = s.epaisseur;
      f.bout = s.bout;
      f.jonction = s.jonction;
      f.limiteOnglet = s.limiteOnglet;
      // A path with no more than a starting move also counts as empty.
      if (!f.chemin.isEmpty())
        formes_.push_back(std::move(f));
    } else if (jeton == QXmlStreamReader::EndElement && racine) {
      if (ignores)
        --ignores;
      else if (!pile.empty())
        pile.pop_back();
    }
  }
  // Broken XML discards every shape, unlike broken path data, which keeps the part already read.
  valide_ = racine && !xml.hasError();
  if (!valide_)
    formes_.clear();
  return valide_;
}

void RenduSvg::dessiner(QPainter* peintre, const QRectF& cible) const
{
  if (!valide_ || !peintre)
    return;
  QRectF zone = cible;
  // Without a target, the picture fills the whole device, or takes its own size if the device
  // gives no width.
  if (zone.isEmpty()) {
    const QPaintDevice* appareil = peintre->device();
    zone = appareil && appareil->width() > 0 ? QRectF(0, 0, appareil->width(), appareil->height())
                                             : QRectF(QPointF(0, 0), QSizeF(taille_));
  }
  // Read from the last call up: the viewBox origin goes to 0, the view is scaled, then moved to
  // the zone. Width and height scale separately, so a 24 × 24 view in a 48 × 96 zone is doubled
  // across and quadrupled down.
  QTransform vers;
  vers.translate(zone.x(), zone.y());
  vers.scale(zone.width() / vue_.width(), zone.height() / vue_.height());
  vers.translate(-vue_.x(), -vue_.y());
  peintre->save();
  // setTransform replaces the painter's transform, so the caller's own is kept aside and put back
  // as the last factor for each shape.
  const QTransform base = peintre->transform();
  for (const Forme& f : formes_) {
    peintre->setTransform(f.transformation * vers * base);
    // Fill before stroke, so that the inner half of the outline stays visible.
    if (f.remplissage)
      peintre->fillPath(f.chemin, *f.remplissage);
    if (f.trait) {
      // The width is in the shape's own units, so the line thickens with the scale of the drawing.
      QPen stylo(*f.trait, f.epaisseur, Qt::SolidLine, f.bout, f.jonction);
      stylo.setMiterLimit(f.limiteOnglet);
      peintre->strokePath(f.chemin, stylo);
    }
  }
  peintre->restore();
}

} // namespace plateforme
