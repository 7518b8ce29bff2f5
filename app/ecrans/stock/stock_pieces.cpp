/*
 * Takes a supplier invoice or delivery note from file choice to stock entry: a file is picked,
 * deposited with the tenzal service, shown with its read lines for correction, then received into
 * stock. What the user types lives in the line objects and in the screen's own fields, not in the
 * widgets, so the screen can throw its widgets away and build them again without losing input.
 * Line editors write into those line objects through plain pointers, and the final request is
 * built from the objects alone. A screen that ends in a reception or a deletion closes its route
 * with true, which travels back through the opening functions and makes the list reload. Work
 * after a wait goes through a QPointer, since the user may have left meanwhile.
 */
#include "ecrans/stock/stock_pieces.h"

#include "api/tenzal.h"
#include "socle/navigation.h"
#include "socle/services.h"
#include "socle/session.h"
#include "socle/theme.h"
#include "socle/mise_en_page.h"
#include "ecrans/stock/stock.h"
#include "ecrans/stock/stock_communs.h"
#include "ecrans/stock/stock_saisies.h"
#include "outils/fichiers.h"
#include "outils/format.h"
#include "plateforme/dialogues.h"
#include "socle/navigation.h"
#include "widgets/boutons.h"
#include "socle/services.h"
#include "socle/session.h"
#include "socle/theme.h"
#include "widgets/choix.h"
#include "widgets/communs.h"
#include "widgets/image_protegee.h"
#include "widgets/texte.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

// --- conversion ---

namespace {

// Rounds to two decimals by way of a whole number of hundredths: 3.14159 becomes 314.159, then
// 314, then 3.14. Halves go away from zero, as std::round does.
double centieme(double x)
{
  return std::round(x * 100.0) / 100.0;
}

// The tolerance absorbs the error of a division: 0.3 / 0.1 gives 2.9999999999999996 in double and
// still counts as whole, while 2.4 does not.
bool estEntier(double x)
{
  return std::abs(x - std::round(x)) < 1e-9;
}

} // namespace

// Converts the quantity read on the document into what the article's form counts in. The result
// holds either a quantity or a number of rolls, not both, and is empty when the unit cannot be
// converted, which leaves the field for the user to fill.
EntreeStock entreeEnStock(const ArticleStock& a, const LignePiece& l)
{
  // A missing, zero or negative quantity gives no proposal, so the conversions below work on a
  // positive number.
  if (!l.quantite || *l.quantite <= 0)
    return {};
  const double q = *l.quantite;
  // A roll length read on the line wins over the article's own, because the delivered rolls may be
  // longer or shorter than the usual ones.
  const std::optional<double> c = l.metrage_rouleau_m ? l.metrage_rouleau_m : a.metrage_m;
  const QString& u = l.unite;
  // These two forms are counted by the piece: the number is taken as it stands, whatever the unit
  // read.
  if (a.forme == QLatin1String("unite") || a.forme == QLatin1String("encre"))
    return {centieme(q), std::nullopt};
  if (a.forme == QLatin1String("plaque")) {
    // A plate whose unit was not recognised is still taken as a count of plates.
    if (u == QLatin1String("plaque") || u == QLatin1String("unite") || u == QLatin1String("inconnue"))
      return {centieme(q), std::nullopt};
    // Square metres are divided by the area of one plate, 10000 cm² making 1 m². With plates of
    // 100 × 200 cm, one plate is 2 m², so 6 m² becomes 3 plates. Both sides must be above zero or
    // the division has no meaning.
    if (u == QLatin1String("metre_carre") && a.largeur_cm && a.hauteur_cm && *a.largeur_cm > 0 && *a.hauteur_cm > 0)
      return {centieme(q / (*a.largeur_cm * *a.hauteur_cm / 10000.0)), std::nullopt};
    return {};
  }
  // From here on the article is measured along its length, so the remaining units are brought to
  // linear metres, or kept as rolls when that loses nothing.
  if (u == QLatin1String("rouleau")) {
    if (!c)
      return {};
    // Rolls stay rolls when the count is whole and the delivered length equals the article's: 2
    // rolls of 50 m for a 50 m article give 2 rolls. Were they 30 m long, counting them as 2 would
    // enter 100 m, so the next return gives 60 m instead.
    if (a.forme == QLatin1String("rouleau") && estEntier(q) && a.metrage_m && *c == *a.metrage_m)
      return {std::nullopt, static_cast<qint64>(std::round(q))};
    return {centieme(q * *c), std::nullopt};
  }
  if (u == QLatin1String("metre_lineaire"))
    return {centieme(q), std::nullopt};
  // An area divided by the width in metres gives a length: 30 m² at 150 cm wide is 30 / 1.5 = 20
  // m.
  if (u == QLatin1String("metre_carre") && a.laize_cm && *a.laize_cm > 0)
    return {centieme(q / (*a.laize_cm / 100.0)), std::nullopt};
  // Any other unit, an unknown one included, gives no proposal here, unlike for plates.
  return {};
}

// --- editable line ---

_LigneSaisie::_LigneSaisie(std::optional<LignePiece> l, std::optional<ArticleStock> a) : lue(std::move(l))
{
  if (lue && lue->montant_ht)
    montant = Format::saisie(lue->montant_ht);
  // A line added by hand starts ticked. A line read from the document starts ticked if it is
  // marked for stock and its article was found; otherwise the user has to tick it.
  aStocker = !lue || (lue->a_stocker && a.has_value());
  // Passing true lets the quantities that came with the line be used instead of a fresh
  // conversion; lue must be set before this call, as choisir reads it.
  choisir(std::move(a), true);
}

// Sets the article and refills the quantity texts for it. With proposition, the quantities carried
// by the line are used if they were meant for this very article; in other cases they are worked
// out again by entreeEnStock, since a count for one article says nothing about another.
void _LigneSaisie::choisir(std::optional<ArticleStock> a, bool proposition)
{
  article = std::move(a);
  // With no article or no read line there is nothing to convert: the typed texts stay as they are
  // and the mode goes back to rolls.
  if (!article || !lue) {
    parRouleaux = true;
    return;
  }
  EntreeStock p;
  if (proposition && lue->article == article->id)
    p = {lue->quantite_stock, lue->nombre_rouleaux};
  else
    p = entreeEnStock(*article, *lue);
  // Metres are chosen when a quantity without rolls is known. If neither is known the mode falls
  // to rolls, with both texts empty.
  parRouleaux = p.rouleaux || !p.quantite;
  // Both texts are replaced, so a number typed for the previous article does not stay behind under
  // the new one.
  rouleaux = p.rouleaux ? QString::number(*p.rouleaux) : QString();
  quantite = p.quantite ? Format::saisie(p.quantite) : QString();
}

// Counting by rolls needs the roll form and a known length, since a count is turned into metres by
// that length.
bool _LigneSaisie::_aRouleaux() const
{
  return article && article->forme == QLatin1String("rouleau") && article->metrage_m.has_value();
}

// Gives the typed entry in the article's own measure, whichever mode is on: "3" rolls of 50 m give
// 150. Empty, unreadable, zero and negative input give no value, so callers may divide by the
// result.
std::optional<double> _LigneSaisie::entree() const
{
  if (!article)
    return std::nullopt;
  if (enRouleaux()) {
    const std::optional<qint64> n = Format::lireEntier(rouleaux);
    // Reading metrage_m without a test relies on enRouleaux() being true just for articles that
    // have a length.
    if (n && *n > 0)
      return static_cast<double>(*n) * *article->metrage_m;
    return std::nullopt;
  }
  const std::optional<double> q = Format::lire(quantite);
  if (q && *q > 0)
    return q;
  return std::nullopt;
}

// Changes between rolls and metres while carrying the typed amount over. With 50 m rolls, 3 rolls
// become 150 m, and 150 m become 3 rolls.
void _LigneSaisie::basculer(bool r)
{
  // The amount must be read before the mode changes, because entree() picks the text to read from
  // that mode.
  const std::optional<double> e = entree();
  parRouleaux = r;
  if (!e || !article || !article->metrage_m)
    return;
  if (r) {
    const double n = *e / *article->metrage_m;
    // A length that is not a whole number of rolls is not rounded: 120 m over 50 m is 2.4, so the
    // roll text keeps what it held before.
    if (estEntier(n))
      rouleaux = QString::number(static_cast<qint64>(std::round(n)));
  } else {
    quantite = Format::saisie(e);
  }
}

// --- reading a new document ---

namespace stock {

_LectureEnCours::_LectureEnCours(QWidget* parent) : QWidget(parent)
{
  setObjectName(QStringLiteral("lectureEnCours"));
  // A plain QWidget takes no focus by default; this lets the wait panel take it by Tab or click.
  setFocusPolicy(Qt::StrongFocus);
  auto* rangee = new QHBoxLayout(this);
  rangee->setContentsMargins(24, 24, 24, 24);
  rangee->setSpacing(16);
  rangee->addWidget(new Indicateur(this, 32));
  auto* t = new QLabel(QStringLiteral("Lecture de la pièce… jusqu’à une minute."), this);
  t->setWordWrap(true);
  rangee->addWidget(t, 1);
}

namespace {

// Keeps Escape from closing the wait while the document is read.
class _SansEchappement : public QObject {
public:
  using QObject::QObject;

protected:
  bool eventFilter(QObject*, QEvent* e) override
  {
    if (e->type() == QEvent::KeyPress || e->type() == QEvent::ShortcutOverride)
      return static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape;
    return false;
  }
};

// The name of the matched supplier comes first, then the name as read on the document, then a
// fixed wording, so the caller gets a text to show even when nothing was recognised.
QString nomFournisseur(const PieceFournisseur& p)
{
  if (p.fournisseur_nom)
    return *p.fournisseur_nom;
  if (!p.fournisseur_lu.isEmpty())
    return p.fournisseur_lu;
  return QStringLiteral("fournisseur non reconnu");
}

// A tinted notice: danger, alerte, or information.
QWidget* avis(const QString& t, TonEtiquette ton, QWidget* parent)
{
  // The information look is the default: a tone other than danger or alerte, such as the plein
  // used for remarks, ends up with it.
  QString fond = QStringLiteral("#E6F3F9");
  QRgb couleur = couleurs::texte;
  Icone icone = Icone::Information;
  if (ton == TonEtiquette::danger) {
    fond = QStringLiteral("#FDECEA");
    couleur = couleurs::erreur;
    icone = Icone::Erreur;
  } else if (ton == TonEtiquette::alerte) {
    fond = QStringLiteral("#FDF3D7");
    couleur = couleurs::alerte;
    icone = Icone::Attention;
  }
  auto* bloc = new QFrame(parent);
  bloc->setObjectName(QStringLiteral("avis"));
  // The selector names the object because QLabel is itself a QFrame: a bare QFrame rule would also
  // reach the labels inside.
  bloc->setStyleSheet(QStringLiteral("QFrame#avis { background: %1; }").arg(fond));
  auto* r = new QHBoxLayout(bloc);
  r->setContentsMargins(12, 10, 12, 10);
  r->setSpacing(10);
  auto* i = new QLabel(bloc);
  i->setObjectName(QStringLiteral("iconeAvis"));
  // The icon's value is kept as a property because it cannot be told from the pixmap once drawn.
  i->setProperty("icone", static_cast<int>(icone));
  i->setPixmap(pixmapIcone(icone, QColor::fromRgba(couleur), 20));
  r->addWidget(i, 0, Qt::AlignTop);
  auto* l = texte(t, bloc, QStringLiteral("color: %1; font-size: 15px;").arg(theme::hex(couleur)));
  l->setObjectName(QStringLiteral("texteAvis"));
  r->addWidget(l, 1);
  return bloc;
}

} // namespace

// A help line under a field whose text follows each keystroke: of a fixed height, so that a new
// text repaints it without laying out the whole document again.
class _AideFixe : public QWidget {
public:
  explicit _AideFixe(QWidget* parent) : QWidget(parent)
  {
    setObjectName(QStringLiteral("aideMontant"));
    QFont f = font();
    f.setPixelSize(12);
    setFont(f);
    // Room for two lines at 12 px plus 2 px: with a line spacing of 15 that makes 32 px. A third
    // line would be cut off, so the help texts must stay short.
    setFixedHeight(2 * QFontMetrics(f).lineSpacing() + 2);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  }
  QString texte() const { return texte_; }
  void definirTexte(const QString& texte)
  {
    // Typing often leaves the text unchanged; leaving here saves a repaint.
    if (texte == texte_)
      return;
    texte_ = texte;
    setAccessibleDescription(texte);
    // update() asks for a repaint alone. Calling updateGeometry() here would bring back the layout
    // pass that the fixed height avoids.
    update();
  }

protected:
  void paintEvent(QPaintEvent*) override
  {
    QPainter p(this);
    p.setPen(QColor::fromRgba(couleurs::texteSecondaire));
    p.drawText(rect().adjusted(0, 1, 0, 0), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, texte_);
  }

private:
  QString texte_;
};

// The object returned is an ImageProtegee behind a QWidget pointer, and _enTete casts it back
// without a check to connect its touch signal. Changing the class made here means changing that
// cast too.
QWidget* _apercuPiece(const PieceFournisseur& piece, QWidget* parent)
{
  auto* image = new ImageProtegee(piece.url, Ajustement::couvrir, QStringLiteral("Photo de la pièce"), parent);
  image->setObjectName(QStringLiteral("photoPiece"));
  image->setFixedHeight(180);
  return image;
}

} // namespace stock

using stock::nomFournisseur;
using stock::texte;

// Runs the whole import: choice, check of the extension, deposit under a waiting layer, then the
// document screen. No value means nothing was imported (cancelled, refused or failed). false means
// the document was deposited but its screen did not report a change, and true that it did.
QCoro::Task<std::optional<bool>> lirePiece(QWidget* contexte)
{
  // The calling widget may be destroyed during any of the waits below, so it is reached through
  // this pointer from then on.
  QPointer<QWidget> garde(contexte);
  const QStringList extensions{QStringLiteral("pdf"), QStringLiteral("jpg"), QStringLiteral("jpeg"),
                               QStringLiteral("png"), QStringLiteral("webp")};
  std::optional<FichierChoisi> fichier;
  try {
    fichier = co_await Dialogues::courant().ouvrirFichier(contexte, QStringLiteral("Facture ou bon de livraison"),
                                                          extensions);
  } catch (...) {
    if (garde)
      afficherErreur(garde, std::current_exception());
    co_return std::nullopt;
  }
  if (!fichier || !garde)
    co_return std::nullopt;
  // The extension is checked again after the dialog, in lower case: "scan.JPG" gives "jpg" and
  // passes, while a name without a dot gives an empty extension and is refused.
  const qsizetype point = fichier->nom.lastIndexOf(QLatin1Char('.'));
  const QString extension = point >= 0 ? fichier->nom.mid(point + 1).toLower() : QString();
  if (!extensions.contains(extension)) {
    afficherMessage(garde, QStringLiteral("Choisissez un PDF ou une image (JPG, PNG, WEBP)."), true);
    co_return std::nullopt;
  }
  // The layer can be absent, or vanish during the deposit, hence the tests on attente; the deposit
  // goes on either way.
  QPointer<Couche> attente = ouvrirCouche(garde, true);
  if (attente) {
    attente->marquerOccupee(attente, true); // nothing closes the wait while the document is read
    attente->definirContenu(new stock::_LectureEnCours);
  }
  std::optional<PieceFournisseur> piece;
  // The failure is kept rather than shown at once, so that the waiting layer is released and
  // closed on one path for success and failure alike, before any error appears.
  std::exception_ptr echec;
  try {
    piece = co_await services().tenzal->deposerPiece(fichier->octets, fichier->nom);
  } catch (...) {
    echec = std::current_exception();
  }
  if (attente) {
    // The busy mark set before the deposit is lifted before the layer is asked to close.
    attente->marquerOccupee(attente, false);
    attente->fermer();
  }
  if (echec) {
    if (garde)
      afficherErreur(garde, echec);
    co_return std::nullopt;
  }
  // The deposit succeeded even though the caller is gone, so this is false and not the empty value
  // that stands for no import.
  if (!garde)
    co_return false;
  co_return co_await ouvrirPiece(garde, *piece);
}

// Opens the screen of a document and waits until it is left. The document is taken by value
// because a coroutine keeps its parameters across a suspension, while a reference could outlive
// what it points to.
QCoro::Task<bool> ouvrirPiece(QWidget* contexte, PieceFournisseur piece)
{
  Navigateur* navigateur = Navigateur::pour(contexte);
  if (!navigateur)
    co_return false;
  auto* page = new PageTenzal([piece](QWidget* parent) { return new EcranPiece(piece, parent); });
  const QVariant r = co_await navigateur->pousserEtAttendre(page);
  // The result counts as a change when it is exactly a bool that is true. Leaving by the back
  // button may give an empty value, and an int 1 would also read as no change.
  co_return r.metaType() == QMetaType::fromType<bool>() && r.toBool();
}

// Fetches the document first, then opens it as ouvrirPiece does; a failed fetch is reported on the
// calling widget, and the result of the screen is not passed on.
QCoro::Task<> ouvrirPieceParId(QWidget* contexte, qint64 id)
{
  QPointer<QWidget> garde(contexte);
  PieceFournisseur piece;
  try {
    piece = co_await services().tenzal->piece(id);
  } catch (...) {
    if (garde)
      afficherErreur(garde, std::current_exception());
    co_return;
  }
  if (garde)
    co_await ouvrirPiece(garde, piece);
}

// --- line editor ---

namespace stock {

QString _EditeurLigne::_origine(const _LigneSaisie& l)
{
  // The hint explains how the article was found, so it applies as long as the chosen article is
  // still the one the reading proposed. After another choice the text is empty, and it comes back
  // if the first article is picked again.
  if (!l.lue || !l.article || l.lue->article != l.article->id)
    return {};
  const QString& o = l.lue->origine;
  if (o == QLatin1String("reference"))
    return QStringLiteral("Reconnu par sa référence fournisseur.");
  if (o == QLatin1String("correspondance"))
    return QStringLiteral("Reconnu : déjà reçu sous ce libellé.");
  if (o == QLatin1String("lecture"))
    return QStringLiteral("Proposé par la lecture : vérifiez.");
  return {};
}

// Sums up what was read, parts joined by a dot, so the user can compare it with the fields below.
// Missing parts are left out, and prices appear just for users allowed to see costs.
QString _EditeurLigne::_lu(const LignePiece& l, bool voirCouts)
{
  QStringList parties;
  if (!l.reference.isEmpty())
    parties << QStringLiteral("réf. ") + l.reference;
  if (l.quantite) {
    // The unit as printed on the document is preferred; the normalised unit is put into words when
    // none was read.
    QString unite = l.unite_lue;
    if (unite.isEmpty()) {
      if (l.unite == QLatin1String("rouleau"))
        unite = QStringLiteral("rouleaux");
      else if (l.unite == QLatin1String("metre_lineaire"))
        unite = QStringLiteral("ml");
      else if (l.unite == QLatin1String("metre_carre"))
        unite = QStringLiteral("m²");
      else if (l.unite == QLatin1String("plaque"))
        unite = QStringLiteral("plaques");
      else if (l.unite == QLatin1String("unite"))
        unite = QStringLiteral("u");
    }
    // An unknown unit leaves unite empty, and trimmed() then removes the space that would follow
    // the number.
    parties << (Format::nombre(l.quantite) + QLatin1Char(' ') + unite).trimmed();
  }
  if (voirCouts && l.prix_unitaire_ht)
    parties << Format::nombre(l.prix_unitaire_ht) + QStringLiteral(" DT HT/u");
  if (voirCouts && l.montant_ht)
    parties << Format::montant(l.montant_ht);
  return parties.join(QStringLiteral(" · "));
}

// The editor owns neither the line nor the article list: both pointers must stay valid as long as
// it exists. That is why the screen sets replaced lines aside instead of destroying them.
_EditeurLigne::_EditeurLigne(int numero, _LigneSaisie* ligne, const QList<ArticleStock>* articles, bool voirCouts,
                             std::function<void()> change, QWidget* parent)
    : QWidget(parent), numero_(numero), ligne_(ligne), articles_(articles), voirCouts_(voirCouts),
      change_(std::move(change))
{
  setObjectName(QStringLiteral("ligne_%1").arg(numero));
  // Without this attribute a QWidget subclass does not paint the background and border given by
  // its style sheet.
  setAttribute(Qt::WA_StyledBackground, true);
  auto* colonne = new QVBoxLayout(this);
  colonne->setContentsMargins(12, 10, 12, 12);
  colonne->setSpacing(8);
  auto* entete = new QHBoxLayout;
  entete->setSpacing(10);
  auto* coche = new QCheckBox(this);
  coche->setObjectName(QStringLiteral("coche"));
  // The state is set before the signal is connected, otherwise cocher() would run on an editor
  // whose widgets do not exist yet.
  coche->setChecked(ligne_->aStocker);
  connect(coche, &QCheckBox::toggled, this, [this](bool c) { cocher(c); });
  coche_ = coche;
  entete->addWidget(coche, 0, Qt::AlignTop);
  auto* textes = new QVBoxLayout;
  textes->setSpacing(2);
  titre_ = texte(QString(), this, QStringLiteral("font-weight: 500;"));
  titre_->setObjectName(QStringLiteral("titreLigne"));
  textes->addWidget(titre_);
  if (ligne_->lue) {
    const QString lu = _lu(*ligne_->lue, voirCouts_);
    if (!lu.isEmpty()) {
      auto* l = texte(lu, this, styleSecondaire(13));
      l->setObjectName(QStringLiteral("lu"));
      textes->addWidget(l);
    }
  }
  entete->addLayout(textes, 1);
  colonne->addLayout(entete);
  // This container stays for the life of the editor; _construireSaisie() replaces what is inside
  // it.
  saisie_ = new QWidget(this);
  dansSaisie_ = new QVBoxLayout(saisie_);
  dansSaisie_->setContentsMargins(30, 0, 0, 0);
  dansSaisie_->setSpacing(8);
  colonne->addWidget(saisie_);
  horsStock_ = texte(QString(), this, styleSecondaire(13));
  horsStock_->setObjectName(QStringLiteral("horsStock"));
  horsStock_->setContentsMargins(30, 0, 0, 0);
  colonne->addWidget(horsStock_);
  definirNumero(numero);
  _construireSaisie();
}

QString _EditeurLigne::titre() const
{
  return titre_->text();
}

// The number shows in the title just for lines without a label, those added by hand among them.
void _EditeurLigne::definirNumero(int numero)
{
  numero_ = numero;
  titre_->setText(ligne_->lue && !ligne_->lue->libelle.isEmpty() ? ligne_->lue->libelle
                                                                 : QStringLiteral("Ligne ") + QString::number(numero));
}

// Reached from the check box or called directly. When the box disagrees, setChecked() fires
// toggled and calls this method again; that inner call finds the box in agreement, which ends the
// recursion.
void _EditeurLigne::cocher(bool c)
{
  ligne_->aStocker = c;
  if (auto* b = qobject_cast<QCheckBox*>(coche_); b && b->isChecked() != c)
    b->setChecked(c);
  _construireSaisie();
  if (change_)
    change_();
}

// The state is remembered as well as applied, because the fields are made again on a change of
// article or mode and must then come back in the same state.
void _EditeurLigne::definirActif(bool actif)
{
  actif_ = actif;
  coche_->setEnabled(actif);
  saisie_->setEnabled(actif);
}

// The fields of a ticked line; made again when the article or the mode changes.
void _EditeurLigne::_construireSaisie()
{
  // The border colour shows whether the line is ticked, so the style is set again at each rebuild.
  // The rule names this object to keep the border off the fields inside.
  setStyleSheet(QStringLiteral("QWidget#%1 { background: white; border: 1px solid %2; }")
                    .arg(objectName(), theme::hex(ligne_->aStocker ? couleurs::primaire : couleurs::bordure)));
  // Old fields are hidden now and destroyed later, since one of them may still be handling the
  // signal that led here. The layout item itself belongs to the caller of takeAt() and is deleted
  // at once.
  while (QLayoutItem* item = dansSaisie_->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      w->deleteLater();
    }
    delete item;
  }
  // The pointers are cleared with the fields because an unticked line returns early below;
  // _actualiser() and aideArticle() test them and would otherwise reach widgets awaiting deletion.
  article_ = nullptr;
  mode_ = nullptr;
  nombre_ = nullptr;
  montant_ = nullptr;
  aide_ = nullptr;
  saisie_->setVisible(ligne_->aStocker);
  horsStock_->setVisible(!ligne_->aStocker);
  horsStock_->setText(ligne_->lue && !ligne_->lue->a_stocker
                          ? QStringLiteral("Hors stock (transport, frais…) : cochez pour l’entrer quand même.")
                          : QStringLiteral("Non entrée en stock."));
  if (!ligne_->aStocker)
    return;
  article_ = new ChampChoix(QStringLiteral("Article du stock"), true, saisie_);
  article_->setObjectName(QStringLiteral("articleLigne"));
  // The dash carries a null value, so picking it takes the article off the line.
  ChampChoix::Entrees entrees{{QVariant(), QStringLiteral("—")}};
  for (const ArticleStock& a : *articles_)
    entrees.emplace_back(valeurId(a.id), a.designation);
  article_->definirEntrees(entrees, ligne_->article ? valeurId(ligne_->article->id) : QVariant());
  article_->definirAide(_origine(*ligne_));
  connect(article_, &ChampChoix::choisi, this, [this](const QVariant& v) {
    // The article is looked up by its identifier and copied into the line; for the dash no
    // identifier matches and the line is left without an article.
    const std::optional<qint64> id = idDe(v);
    std::optional<ArticleStock> choisi;
    for (const ArticleStock& a : *articles_)
      if (id && a.id == *id)
        choisi = a;
    ligne_->choisir(choisi);
    // The rebuild waits for the next turn of the event loop, so the choice field can finish its
    // own signal before being replaced. Giving this as context cancels the call if the editor is
    // destroyed in between.
    QTimer::singleShot(0, this, [this] {
      _construireSaisie();
      if (change_)
        change_();
    });
  });
  dansSaisie_->addWidget(article_);
  // This may be empty: the option texts below rely on _aRouleaux(), which is true with an article
  // and its length, and the quantity field tests it.
  const std::optional<ArticleStock>& a = ligne_->article;
  if (ligne_->_aRouleaux()) {
    std::vector<std::pair<bool, QString>> options{
        {true, QStringLiteral("en rouleaux de ") + Format::nombre(a->metrage_m) + QStringLiteral(" m")},
        {false, QStringLiteral("en mètres")}};
    auto* mode = new BoutonsChoix<bool>(options, {ligne_->parRouleaux}, [this](const bool& r) {
      // Pressing the mode already on must not convert or rebuild anything, which would take the
      // user out of the field.
      if (r == ligne_->parRouleaux)
        return;
      ligne_->basculer(r);
      QTimer::singleShot(0, this, [this] { _construireSaisie(); });
    }, actif_, saisie_);
    mode->setObjectName(QStringLiteral("modeLigne"));
    mode_ = mode;
    dansSaisie_->addWidget(mode);
  }
  if (ligne_->enRouleaux()) {
    nombre_ = new ChampNombre(QStringLiteral("Nombre de rouleaux"), {.entier = true, .obligatoire = true}, saisie_);
    nombre_->definirTexte(ligne_->rouleaux);
  } else {
    // Both forms are received by length, so the label asks for metres; other articles, and a line
    // with no article yet, get a general quantity label.
    const bool laize = a && (a->forme == QLatin1String("rouleau") || a->forme == QLatin1String("metre"));
    nombre_ = new ChampNombre(laize ? QStringLiteral("Mètres linéaires reçus") : QStringLiteral("Quantité reçue"),
                              {.suffixe = a ? a->unite : QString(), .obligatoire = true}, saisie_);
    nombre_->definirTexte(ligne_->quantite);
  }
  nombre_->setObjectName(QStringLiteral("quantiteLigne"));
  // The text goes to the line at each keystroke, into the one matching the current mode, so a
  // rebuild or the final request finds it without asking the widget.
  connect(nombre_, &ChampNombre::change, this, [this](const QString& t) {
    (ligne_->enRouleaux() ? ligne_->rouleaux : ligne_->quantite) = t;
    _actualiser();
  });
  dansSaisie_->addWidget(nombre_);
  // Without the right to see costs there is no amount field and no help line, so montant_ and
  // aide_ stay null.
  if (voirCouts_) {
    montant_ = new ChampNombre(QStringLiteral("Montant HT de la ligne"), {.suffixe = QStringLiteral("DT")}, saisie_);
    montant_->setObjectName(QStringLiteral("montantLigne"));
    montant_->definirTexte(ligne_->montant);
    connect(montant_, &ChampNombre::change, this, [this](const QString& t) {
      ligne_->montant = t;
      _actualiser();
    });
    dansSaisie_->addWidget(montant_);
    aide_ = new _AideFixe(saisie_);
    dansSaisie_->addWidget(aide_);
  }
  if (ligne_->lue && !ligne_->lue->remarque.isEmpty()) {
    auto* r = texte(ligne_->lue->remarque, saisie_,
                    QStringLiteral("color: %1; font-size: 13px;").arg(theme::hex(couleurs::alerte)));
    r->setObjectName(QStringLiteral("remarqueLigne"));
    dansSaisie_->addWidget(r);
  }
  definirActif(actif_);
  _actualiser();
}

// Divides the line's amount by its entry in stock measure: 450 DT for 3 rolls of 50 m is 450 / 150
// = 3 DT per unit of price. entree() gives nothing for zero, so the division is sound; with either
// value missing a general sentence is shown.
QString _EditeurLigne::aideMontant() const
{
  const std::optional<double> m = Format::lire(ligne_->montant);
  const std::optional<double> e = ligne_->entree();
  if (ligne_->article && m && e)
    return Format::nombre(*m / *e) + QStringLiteral(" DT HT/") + uniteDePrix(*ligne_->article) +
           QStringLiteral(" : met à jour le coût moyen");
  return QStringLiteral("Met à jour le coût moyen de l’article (coût des travaux).");
}

QString _EditeurLigne::aideArticle() const
{
  return article_ && article_->aide() ? article_->aide()->text() : QString();
}

// Called at each keystroke in the quantity or the amount. The cast holds because aide_ is assigned
// nothing but an _AideFixe.
void _EditeurLigne::_actualiser()
{
  if (aide_)
    static_cast<_AideFixe*>(aide_)->definirTexte(aideMontant());
}

} // namespace stock

// --- the document screen ---

EcranPiece::EcranPiece(PieceFournisseur piece, QWidget* parent)
    : QWidget(parent), piece_(std::move(piece)), type_(piece_.type)
{
  setObjectName(QStringLiteral("EcranPiece"));
  auto* colonne = new QVBoxLayout(this);
  colonne->setContentsMargins(0, 0, 0, 0);
  colonne->setSpacing(0);
  auto* barre = new BarreDetail(piece_.aVerifier() ? QStringLiteral("facture ou BL à vérifier")
                                                   : piece_.type_libelle.toLower(),
                                {}, this);
  barre->definirDebut(boutonRetour(this, barre));
  // A document to check can be read again or deleted; a received one can just be refreshed.
  if (piece_.aVerifier()) {
    menu_ = new QPushButton(QStringLiteral("⋮"), barre);
    menu_->setObjectName(QStringLiteral("plusDActions"));
    definirRole(menu_, Role::icone);
    menu_->setToolTip(QStringLiteral("Plus d’actions"));
    menu_->setAccessibleName(QStringLiteral("Plus d’actions"));
    menu_->setFixedSize(44, 44);
    menu_->setStyleSheet(QStringLiteral("QPushButton::menu-indicator { image: none; width: 0px; }"));
    auto* m = new QMenu(menu_);
    // The returned task is dropped on purpose: a QCoro coroutine starts at once and goes on
    // without it. Errors therefore have to be handled inside the coroutine, as no one awaits it.
    m->addAction(QStringLiteral("Relire la pièce"), this, [this] { static_cast<void>(_relire()); });
    m->addAction(QStringLiteral("Supprimer la pièce"), this, [this] { static_cast<void>(_supprimer()); });
    menu_->setMenu(m);
    barre->ajouterAction(menu_);
  } else {
    // A document still to check holds what the user typed: only a received one reloads.
    auto* actualiser = boutonActualiser(barre, false);
    connect(actualiser, &QToolButton::clicked, this, [this] { static_cast<void>(_actualiser()); });
    barre->ajouterAction(actualiser);
    definirRechargement(this, [this] { static_cast<void>(_actualiser()); });
  }
  colonne->addWidget(barre);
  auto* zone = new QWidget(this);
  corps_ = new QVBoxLayout(zone);
  corps_->setContentsMargins(0, 0, 0, 0);
  colonne->addWidget(zone, 1);
  barreBas_ = new QFrame(this);
  barreBas_->setObjectName(QStringLiteral("barreBas"));
  barreBas_->setStyleSheet(QStringLiteral("QFrame#barreBas { background: white; border-top: 1px solid %1; }")
                               .arg(theme::hex(couleurs::bordure)));
  auto* dansBas = new QVBoxLayout(barreBas_);
  dansBas->setContentsMargins(16, 12, 16, 12);
  entrer_ = new QPushButton(barreBas_);
  entrer_->setObjectName(QStringLiteral("entrerEnStock"));
  definirRole(entrer_, Role::plein);
  entrer_->setCursor(Qt::PointingHandCursor);
  connect(entrer_, &QPushButton::clicked, this, [this] { static_cast<void>(_receptionner()); });
  dansBas->addWidget(entrer_);
  // The bottom bar stays hidden until the articles are loaded and the document is known to need
  // checking; _construire() decides.
  barreBas_->hide();
  colonne->addWidget(barreBas_);
  // Shows the waiting state before the first request leaves; _remplir() builds the real content
  // once the lists have arrived.
  _construire();
  static_cast<void>(_charger());
}

EcranPiece::~EcranPiece() = default;

// Decides whether the photo or PDF may be shown. Anything but an invoice is open to everyone here;
// an invoice needs the right to see costs, or to have been imported by the current user. The
// stored type counts, not the one being picked in the form.
bool EcranPiece::_voitFichier() const
{
  if (piece_.type != QLatin1String("facture"))
    return true;
  if (stock::droitCourant(QStringLiteral("voir_couts")))
    return true;
  const Session* s = services().session;
  return s && s->moi() && piece_.importe_par && piece_.importe_par->id == s->moi()->id;
}

// Loads the lists the screen needs, then hands over to _remplir(). Nothing is written to the
// screen until both requests have succeeded, so a failure on the second leaves the former lists in
// place.
QCoro::Task<> EcranPiece::_charger()
{
  erreur_ = nullptr;
  _construire();
  QPointer<EcranPiece> garde(this);
  const bool aVerifier = piece_.aVerifier();
  try {
    QList<ArticleStock> articles = co_await services().tenzal->articles();
    QList<Fournisseur> fournisseurs;
    // Suppliers feed the choice field of a document to check; a received one does not show that
    // field.
    if (aVerifier)
      fournisseurs = co_await services().tenzal->fournisseurs();
    // One test after both waits is enough, because nothing between them touches the screen.
    if (!garde)
      co_return;
    // QString's < compares character codes, so capitals come before small letters and accented
    // initials after z.
    std::stable_sort(articles.begin(), articles.end(),
                     [](const ArticleStock& a, const ArticleStock& b) { return a.designation < b.designation; });
    garde->articles_ = std::move(articles);
    garde->fournisseurs_ = std::move(fournisseurs);
  } catch (...) {
    if (garde) {
      garde->erreur_ = std::current_exception();
      garde->_construire();
    }
    co_return;
  }
  garde->_remplir(garde->piece_);
}

QCoro::Task<> EcranPiece::_actualiser()
{
  // Reloading would replace the lines and wipe what the user has typed, so a document still to
  // check is left alone.
  if (piece_.aVerifier())
    co_return;
  QPointer<EcranPiece> garde(this);
  std::optional<PieceFournisseur> piece;
  try {
    piece = co_await services().tenzal->piece(piece_.id);
  } catch (...) {
    if (garde)
      afficherErreur(garde, std::current_exception());
    co_return;
  }
  // The same rule applies to the answer: a document that came back as still to check is ignored,
  // and the screen keeps showing what it had.
  if (!garde || piece->aVerifier())
    co_return;
  garde->piece_ = std::move(*piece);
  co_await garde->_charger();
}

// Resets the form from a document: lines, type, supplier, number and date, then rebuilds the
// widgets. Typed input is lost here. The argument can be piece_ itself, so this method must not
// assign to piece_.
void EcranPiece::_remplir(const PieceFournisseur& piece)
{
  // The editors of the old lines are deleted later: their lines stay until the screen goes.
  for (auto& l : lignes_)
    retirees_.push_back(std::move(l));
  // After the moves the list holds null pointers; they must go before _construire(), whose count
  // of ticked lines reads each entry.
  lignes_.clear();
  if (piece.aVerifier() && articles_) {
    for (const LignePiece& l : piece.lignes) {
      // An identifier absent from the loaded list leaves the line without an article, and the line
      // then starts unticked.
      std::optional<ArticleStock> article;
      if (l.article)
        for (const ArticleStock& a : *articles_)
          if (a.id == *l.article)
            article = a;
      lignes_.push_back(std::make_unique<_LigneSaisie>(l, article));
    }
  }
  type_ = piece.type;
  // Three states: a real identifier for a matched supplier, -1 for a name that was read but not
  // matched, and no value when nothing was read.
  if (piece.fournisseur)
    fournisseur_ = piece.fournisseur;
  else if (!piece.fournisseur_lu.isEmpty())
    fournisseur_ = -1;
  else
    fournisseur_ = std::nullopt;
  numero_ = piece.numero;
  date_ = piece.date_piece;
  _construire();
}

// Collects the editors from the layout in display order. The list is empty before loading and for
// a received document, where no line layout exists.
QList<stock::_EditeurLigne*> EcranPiece::editeurs() const
{
  QList<stock::_EditeurLigne*> r;
  if (!dansLignes_)
    return r;
  for (int i = 0; i < dansLignes_->count(); ++i)
    if (auto* e = qobject_cast<stock::_EditeurLigne*>(dansLignes_->itemAt(i)->widget()))
      r << e;
  return r;
}

// Replaces the whole content with one of four views: error, waiting, form to check, or received
// lines. It reads its values from the members, so it can be called at any time after the layouts
// exist.
void EcranPiece::_construire()
{
  if (contenu_) {
    corps_->removeWidget(contenu_);
    // The old content is hidden at once but destroyed later: the retry button of the error view
    // leads here from within its own signal.
    contenu_->hide();
    contenu_->deleteLater();
  }
  // These point into the content just dropped. _definirOccupe() and _majBouton() run on any view
  // and skip the null ones, so a pointer forgotten here would lead to a deleted widget.
  dansLignes_ = nullptr;
  aucuneLigne_ = nullptr;
  aideFacture_ = nullptr;
  choixFournisseur_ = nullptr;
  numeroChamp_ = nullptr;
  dateChamp_ = nullptr;
  typeChamp_ = nullptr;
  ajouter_ = nullptr;
  // Both real views wait for the articles, even that of a received document, although its lines do
  // not use them.
  if (!articles_) {
    barreBas_->hide();
    if (erreur_) {
      QPointer<EcranPiece> garde(this);
      contenu_ = new ErreurChargement(erreur_, [garde] {
        if (garde)
          static_cast<void>(garde->_charger());
      }, this);
      contenu_->setObjectName(QStringLiteral("erreurPiece"));
    } else {
      contenu_ = new QWidget(this);
      auto* c = new QVBoxLayout(contenu_);
      c->addStretch(1);
      c->addWidget(new Indicateur(contenu_), 0, Qt::AlignHCenter);
      c->addStretch(1);
    }
    corps_->addWidget(contenu_);
    return;
  }
  auto* zone = new QScrollArea(this);
  zone->setObjectName(QStringLiteral("zonePiece"));
  zone->setFrameShape(QFrame::NoFrame);
  zone->setWidgetResizable(true);
  zone->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* contenu = new QWidget;
  auto* colonne = new QVBoxLayout(contenu);
  colonne->setContentsMargins(0, 0, 0, 24);
  colonne->setSpacing(8);
  colonne->addWidget(_enTete(contenu));
  if (piece_.aVerifier()) {
    colonne->addWidget(_champsPiece(contenu));
    auto* section = new Section(QStringLiteral("lignes"), contenu, 10);
    section->setObjectName(QStringLiteral("sectionLignes"));
    aucuneLigne_ = texte(QStringLiteral("Aucune ligne lue : ajoutez les articles reçus."), section, styleSecondaire(14));
    aucuneLigne_->setObjectName(QStringLiteral("aucuneLigne"));
    section->ajouter(aucuneLigne_);
    auto* lignes = new QWidget(section);
    dansLignes_ = new QVBoxLayout(lignes);
    dansLignes_->setContentsMargins(0, 0, 0, 0);
    dansLignes_->setSpacing(10);
    const bool couts = stock::droitCourant(QStringLiteral("voir_couts"));
    int n = 0;
    // Editors keep raw pointers. The line's address holds when the vector grows because each line
    // sits in its own unique_ptr, and the list's address holds because assigning to a filled
    // optional reuses its storage; resetting articles_ would break the editors.
    for (const auto& l : lignes_)
      dansLignes_->addWidget(new stock::_EditeurLigne(++n, l.get(), &*articles_, couts, [this] { _majBouton(); }, lignes));
    section->ajouter(lignes);
    ajouter_ = new QPushButton(qicone(Icone::Plus, QColor::fromRgba(couleurs::primaire), 20),
                               QStringLiteral("Ajouter une ligne"), section);
    ajouter_->setObjectName(QStringLiteral("ajouterLigne"));
    connect(ajouter_, &QPushButton::clicked, this, &EcranPiece::_ajouterLigne);
    section->ajouter(ajouter_);
    colonne->addWidget(section);
  } else {
    colonne->addWidget(_lignesRecues(contenu));
  }
  colonne->addStretch(1);
  zone->setWidget(contenu);
  contenu_ = zone;
  corps_->addWidget(contenu_);
  barreBas_->setVisible(piece_.aVerifier());
  // The new widgets start enabled, so the current busy state is applied again; this also sets the
  // text of the main button.
  _definirOccupe(occupe_);
}

QWidget* EcranPiece::_enTete(QWidget* parent)
{
  auto* section = new Section(QString(), parent, 10);
  section->setObjectName(QStringLiteral("enTetePiece"));
  auto* rangee = new QWidget(section);
  auto* r = new QHBoxLayout(rangee);
  r->setContentsMargins(0, 0, 0, 0);
  r->setSpacing(12);
  auto* textes = new QVBoxLayout;
  textes->setSpacing(2);
  auto* titre = texte(piece_.titre(), rangee, QStringLiteral("font-size: 18px; font-weight: 500;"));
  titre->setObjectName(QStringLiteral("titrePiece"));
  textes->addWidget(titre);
  // A supplier still to be confirmed shows here under the name read on the document.
  QString sous = nomFournisseur(piece_);
  if (piece_.date_piece)
    sous += QStringLiteral(" · ") + Format::dateCourte(*piece_.date_piece);
  auto* f = texte(sous, rangee, styleSecondaire(14));
  f->setObjectName(QStringLiteral("fournisseurPiece"));
  textes->addWidget(f);
  QStringList import;
  if (piece_.importe_le)
    import << QStringLiteral("importée ") + Format::relatif(*piece_.importe_le);
  if (piece_.importe_par)
    import << QStringLiteral("par ") + piece_.importe_par->nom;
  if (!import.isEmpty())
    textes->addWidget(texte(import.join(QLatin1Char(' ')), rangee, styleSecondaire(13)));
  r->addLayout(textes, 1);
  auto* etat = piece_.aVerifier() ? new Etiquette(QStringLiteral("à vérifier"), TonEtiquette::alerte, rangee)
                                  : new Etiquette(QStringLiteral("✓ réceptionnée"), TonEtiquette::succes, rangee);
  etat->setObjectName(QStringLiteral("etatPiece"));
  r->addWidget(etat, 0, Qt::AlignTop);
  section->ajouter(rangee);
  if (_voitFichier()) {
    if (piece_.est_image) {
      // The cast relies on _apercuPiece() returning an ImageProtegee.
      auto* image = static_cast<ImageProtegee*>(stock::_apercuPiece(piece_, section));
      connect(image, &ImageProtegee::touche, this, [this] { static_cast<void>(_voirPiece()); });
      section->ajouter(image);
    } else {
      auto* pdf = new QPushButton(qicone(Icone::Recu, QColor::fromRgba(couleurs::primaire), 20),
                                  QStringLiteral("Ouvrir le PDF de la pièce"), section);
      pdf->setObjectName(QStringLiteral("ouvrirPdf"));
      connect(pdf, &QPushButton::clicked, this, [this] { static_cast<void>(_voirPiece()); });
      section->ajouter(pdf);
    }
  }
  if (!piece_.erreur_lecture.isEmpty())
    section->ajouter(stock::avis(piece_.erreur_lecture, TonEtiquette::alerte, section));
  if (piece_.doublon)
    section->ajouter(stock::avis(*piece_.doublon, TonEtiquette::danger, section));
  // The plein tone has no look of its own in avis(), so a remark appears as plain information.
  if (!piece_.remarque.isEmpty())
    section->ajouter(stock::avis(piece_.remarque, TonEtiquette::plein, section));
  if (piece_.aVerifier()) {
    // Warns against entering the same goods twice, once with the delivery note and once with the
    // invoice. It is created for either type and shown for an invoice, so that changing the type
    // toggles it without a rebuild.
    aideFacture_ = texte(QStringLiteral("Marchandise déjà entrée avec son bon de livraison ? Décochez les lignes déjà "
                                        "reçues."),
                         section, styleSecondaire(13));
    aideFacture_->setObjectName(QStringLiteral("aideFacture"));
    aideFacture_->setVisible(type_ == QLatin1String("facture"));
    section->ajouter(aideFacture_);
  }
  return section;
}

QWidget* EcranPiece::_champsPiece(QWidget* parent)
{
  auto* section = new Section(QStringLiteral("pièce"), parent, 10);
  section->setObjectName(QStringLiteral("champsPiece"));
  std::vector<std::pair<QString, QString>> types{{QStringLiteral("facture"), QStringLiteral("facture")},
                                                 {QStringLiteral("bl"), QStringLiteral("bon de livraison")}};
  // The choice is stored in type_, then pushed back to the buttons. They are found through
  // typeChamp_, which is set after this constructor returns, so the callback does not need the
  // local variable.
  auto* type = new BoutonsChoix<QString>(types, {type_}, [this](const QString& t) {
    type_ = t;
    if (auto* b = dynamic_cast<BoutonsChoix<QString>*>(typeChamp_))
      b->definirChoisis({t});
    if (aideFacture_)
      aideFacture_->setVisible(t == QLatin1String("facture"));
  }, true, section);
  type->setObjectName(QStringLiteral("typePiece"));
  typeChamp_ = type;
  section->ajouter(type);
  choixFournisseur_ = new ChampChoix(QStringLiteral("Fournisseur"), false, section);
  choixFournisseur_->setObjectName(QStringLiteral("fournisseurPiece"));
  ChampChoix::Entrees entrees{{QVariant(), QStringLiteral("—")}};
  // The entry for a new supplier exists under the same condition that makes _remplir() set -1, so
  // that value has a matching entry in the list.
  if (!piece_.fournisseur && !piece_.fournisseur_lu.isEmpty())
    entrees.emplace_back(valeurId(-1), QStringLiteral("Nouveau : ") + piece_.fournisseur_lu);
  for (const Fournisseur& f : fournisseurs_)
    entrees.emplace_back(valeurId(f.id), f.nom);
  choixFournisseur_->definirEntrees(entrees, valeurId(fournisseur_));
  connect(choixFournisseur_, &ChampChoix::choisi, this, [this](const QVariant& v) {
    fournisseur_ = idDe(v);
    _majChamps();
  });
  section->ajouter(choixFournisseur_);
  numeroChamp_ = new ChampTexte(decorationChamp(QStringLiteral("N° de la facture ou du bon de livraison")), section);
  numeroChamp_->setObjectName(QStringLiteral("numeroPiece"));
  numeroChamp_->definirTexte(numero_);
  // Like the supplier and the date, the number is copied to a member as it changes; a rebuild
  // fills the fields from there and the request is built from there.
  connect(numeroChamp_, &ChampTexte::texteModifie, this, [this](const QString& t) { numero_ = t; });
  section->ajouter(numeroChamp_);
  dateChamp_ = new ChampDate(QStringLiteral("Date de la pièce"), date_, false, true, false, section);
  dateChamp_->setObjectName(QStringLiteral("datePiece"));
  connect(dateChamp_, &ChampDate::change, this, [this](std::optional<QDateTime> d) { date_ = d; });
  section->ajouter(dateChamp_);
  if (stock::droitCourant(QStringLiteral("voir_couts")) && piece_.montant_ht) {
    auto* total = new LigneValeur(QStringLiteral("Total HT lu sur la pièce"), Format::montant(piece_.montant_ht), true,
                                  section);
    total->setObjectName(QStringLiteral("totalLu"));
    section->ajouter(total);
  }
  _majChamps();
  return section;
}

// Tells the user that keeping the unmatched supplier creates a new one. An empty choice is not
// equal to -1, so it shows no help.
void EcranPiece::_majChamps()
{
  if (choixFournisseur_)
    choixFournisseur_->definirAide(fournisseur_ == -1 ? QStringLiteral("Fournisseur non reconnu : choisissez-le dans la "
                                                                        "liste, sinon il sera créé.")
                                                      : QString());
}

// Lists what was entered, straight from the received document, as the editable lines are empty in
// this state.
QWidget* EcranPiece::_lignesRecues(QWidget* parent)
{
  auto* section = new Section(QStringLiteral("entré en stock"), parent, 10);
  section->setObjectName(QStringLiteral("lignesRecues"));
  const bool couts = stock::droitCourant(QStringLiteral("voir_couts"));
  for (const LignePiece& l : piece_.lignes) {
    auto* rangee = new QWidget(section);
    rangee->setObjectName(QStringLiteral("ligneRecue"));
    auto* r = new QHBoxLayout(rangee);
    r->setContentsMargins(0, 0, 0, 0);
    r->setSpacing(12);
    auto* textes = new QVBoxLayout;
    textes->setSpacing(2);
    // The article's name comes first and the label printed on the document goes below it; when
    // there is no article name the label takes its place and is not repeated.
    textes->addWidget(texte(l.designation.isEmpty() ? l.libelle : l.designation, rangee,
                            QStringLiteral("font-size: 15px; font-weight: 500;")));
    if (!l.designation.isEmpty() && !l.libelle.isEmpty())
      textes->addWidget(texte(l.libelle, rangee, styleSecondaire(13)));
    r->addLayout(textes, 1);
    auto* droite = new QVBoxLayout;
    // The quantity shown is the one entered in stock, in the stock unit, not the one printed on
    // the document. The dash marks a line that carries none.
    const QString q = l.quantite_stock ? QStringLiteral("+") + Format::nombre(l.quantite_stock) + QLatin1Char(' ') +
                                             Format::unitePour(l.unite_stock, *l.quantite_stock)
                                       : QStringLiteral("+—");
    auto* quantite = texte(q, rangee, QStringLiteral("color: %1; font-size: 15px; font-weight: 600;")
                                          .arg(theme::hex(couleurs::succes)));
    quantite->setObjectName(QStringLiteral("quantiteRecue"));
    quantite->setAlignment(Qt::AlignRight);
    droite->addWidget(quantite);
    if (couts && l.montant_ht) {
      auto* m = texte(Format::nombre(l.montant_ht) + QStringLiteral(" DT HT"), rangee, styleSecondaire(13));
      m->setAlignment(Qt::AlignRight);
      droite->addWidget(m);
    }
    r->addLayout(droite);
    section->ajouter(rangee);
  }
  QStringList parties;
  if (piece_.receptionne_le)
    parties << QStringLiteral("le ") + Format::dateCourte(*piece_.receptionne_le);
  if (piece_.receptionne_par)
    parties << QStringLiteral("par ") + piece_.receptionne_par->nom;
  if (!parties.isEmpty())
    section->ajouter(texte(QStringLiteral("Réceptionnée ") + parties.join(QLatin1Char(' ')) + QStringLiteral("."),
                           section, styleSecondaire(13)));
  return section;
}

// Adds one editor at the end rather than rebuilding the screen, which keeps the scroll position
// and the focus of the other lines. The line is stored first because the editor needs its address.
void EcranPiece::_ajouterLigne()
{
  if (occupe_ || !dansLignes_ || !articles_)
    return;
  lignes_.push_back(std::make_unique<_LigneSaisie>(std::nullopt, std::nullopt));
  // Numbered from 1 over the whole list, ticked or not, which is the numbering _receptionner()
  // uses in its messages.
  const int n = static_cast<int>(lignes_.size());
  dansLignes_->addWidget(new stock::_EditeurLigne(n, lignes_.back().get(), &*articles_,
                                                  stock::droitCourant(QStringLiteral("voir_couts")),
                                                  [this] { _majBouton(); }, dansLignes_->parentWidget()));
  _majBouton();
}

// Called after a change of ticks, lines or busy state. Lines are counted whether complete or not:
// missing articles and quantities are reported on pressing the button, not by greying it.
void EcranPiece::_majBouton()
{
  const auto n = std::count_if(lignes_.begin(), lignes_.end(), [](const auto& l) { return l->aStocker; });
  entrer_->setText(n > 0 ? QStringLiteral("Entrer en stock (") + Format::pluriel(n, QStringLiteral("ligne")) +
                               QStringLiteral(")")
                         : QStringLiteral("Entrer en stock"));
  entrer_->setEnabled(n > 0 && !occupe_ && articles_.has_value());
  if (aucuneLigne_)
    aucuneLigne_->setVisible(lignes_.empty());
}

// Single point through which the screen is locked during a request and released after it. It ends
// with _majBouton(), which reads occupe_, so that flag has to be set first.
void EcranPiece::_definirOccupe(bool occupe)
{
  occupe_ = occupe;
  marquerOccupation(this, occupe);
  if (menu_)
    menu_->setEnabled(!occupe);
  for (auto* e : editeurs())
    e->definirActif(!occupe);
  // Some of these are null before loading or on a received document. The casts give the list one
  // common type, which a braced list in a for loop requires.
  for (QWidget* w : {typeChamp_, static_cast<QWidget*>(choixFournisseur_), static_cast<QWidget*>(numeroChamp_),
                     static_cast<QWidget*>(dateChamp_), static_cast<QWidget*>(ajouter_)})
    if (w)
      w->setEnabled(!occupe);
  _majBouton();
}

// Checks the ticked lines and builds the request, then sends it. The first problem found is shown
// with its line number and stops everything, so nothing is sent in part.
QCoro::Task<> EcranPiece::_receptionner()
{
  if (occupe_)
    co_return;
  const bool couts = stock::droitCourant(QStringLiteral("voir_couts"));
  json::Ecrit lignes = json::Ecrit::liste();
  int n = 0;
  bool une = false;
  for (const auto& l : lignes_) {
    ++n;
    if (!l->aStocker)
      continue;
    une = true;
    const QString prefixe = QStringLiteral("Ligne ") + QString::number(n) + QStringLiteral(" : ");
    if (!l->article) {
      afficherMessage(this, prefixe + QStringLiteral("choisissez l’article du stock."), true);
      co_return;
    }
    const std::optional<double> e = l->entree();
    if (!e) {
      afficherMessage(this, prefixe + QStringLiteral("indiquez ") +
                                (l->enRouleaux() ? QStringLiteral("le nombre de rouleaux")
                                                 : QStringLiteral("la quantité reçue")) +
                                QStringLiteral("."),
                      true);
      co_return;
    }
    std::optional<double> montant;
    // A blank amount is allowed and left out of the request. One that cannot be read, or is
    // negative, stops the reception; zero passes.
    if (couts && !l->montant.trimmed().isEmpty()) {
      montant = Format::lire(l->montant);
      if (!montant || *montant < 0) {
        afficherMessage(this, prefixe + QStringLiteral("montant illisible, par exemple 450 ou 9,5."), true);
        co_return;
      }
    }
    json::Ecrit o = json::Ecrit::objet();
    o.inserer(QStringLiteral("article"), static_cast<long long>(l->article->id));
    // In roll mode the count itself is sent, not the metres from entree(); otherwise the quantity
    // goes out with two decimals.
    if (l->enRouleaux())
      o.inserer(QStringLiteral("nombre_rouleaux"), l->rouleaux.trimmed().toLongLong());
    else
      o.inserer(QStringLiteral("quantite"), envoi::decimales(*e, 2));
    if (montant)
      o.inserer(QStringLiteral("montant_ht"), envoi::decimales(*montant, 3));
    // Label and reference are sent as read on the document; a line added by hand has neither and
    // sends empty texts.
    o.inserer(QStringLiteral("libelle"), l->lue ? l->lue->libelle : QString());
    o.inserer(QStringLiteral("reference"), l->lue ? l->lue->reference : QString());
    lignes.ajouter(std::move(o));
  }
  if (!une) {
    afficherMessage(this, QStringLiteral("Cochez au moins une ligne à entrer en stock."), true);
    co_return;
  }
  json::Ecrit corps = json::Ecrit::objet();
  corps.inserer(QStringLiteral("type"), type_);
  // -1 has a meaning inside this screen alone, so it is sent as null, and the name that was read
  // goes along under its own key.
  corps.inserer(QStringLiteral("fournisseur"), fournisseur_ && *fournisseur_ != -1
                                                   ? json::Ecrit(static_cast<long long>(*fournisseur_))
                                                   : json::Ecrit());
  if (fournisseur_ == -1)
    corps.inserer(QStringLiteral("nouveau_fournisseur"), piece_.fournisseur_lu);
  corps.inserer(QStringLiteral("numero"), numero_.trimmed());
  corps.inserer(QStringLiteral("date_piece"), date_ ? json::Ecrit(envoi::jour(date_->date())) : json::Ecrit());
  corps.inserer(QStringLiteral("lignes"), std::move(lignes));
  QPointer<EcranPiece> garde(this);
  PieceFournisseur recue;
  const std::function<void(bool)> occupe = [this](bool o) { _definirOccupe(o); };
  // The lambda is a coroutine whose captures live in the lambda object, so it is kept in a named
  // variable that lasts through the wait. It moves corps away and can therefore run just once.
  const std::function<QCoro::Task<>()> requete = [&]() -> QCoro::Task<> {
    recue = co_await services().tenzal->receptionnerPiece(piece_.id, std::move(corps));
  };
  if (!co_await stock::executer(this, occupe, requete))
    co_return;
  afficherMessage(garde, QStringLiteral("Réception enregistrée : ") +
                             Format::pluriel(recue.lignes.size(), QStringLiteral("ligne")) +
                             QStringLiteral(" entrée(s) en stock."));
  if (Route* r = routeDe(garde))
    r->fermer(true);
}

// Has the document read again and starts the form over from the result: what was typed in the
// lines and fields is replaced.
QCoro::Task<> EcranPiece::_relire()
{
  if (occupe_)
    co_return;
  QPointer<EcranPiece> garde(this);
  // Set before the first wait, so a second press meets the test above and does nothing.
  _definirOccupe(true);
  try {
    PieceFournisseur relue = co_await services().tenzal->relirePiece(piece_.id);
    // Both answers are awaited before any member changes; if either request fails, the form stays
    // as the user left it.
    QList<Fournisseur> fournisseurs = co_await services().tenzal->fournisseurs();
    if (!garde)
      co_return;
    garde->piece_ = std::move(relue);
    garde->fournisseurs_ = std::move(fournisseurs);
    // The rebuild happens while still busy, and _construire() applies that state to the new
    // fields; they are released at the end.
    garde->_remplir(garde->piece_);
    if (!garde->piece_.erreur_lecture.isEmpty())
      afficherMessage(garde, garde->piece_.erreur_lecture, true);
    else
      afficherMessage(garde, QStringLiteral("Pièce relue : ") +
                                 Format::pluriel(garde->piece_.lignes.size(), QStringLiteral("ligne")) +
                                 QStringLiteral("."));
  } catch (...) {
    if (garde)
      afficherErreur(garde, std::current_exception());
  }
  // Reached after success and failure alike, so an error does not leave the form locked.
  if (garde)
    garde->_definirOccupe(false);
}

// Deletes after a confirmation, then closes with the same true result as a reception so that the
// list reloads.
QCoro::Task<> EcranPiece::_supprimer()
{
  if (occupe_)
    co_return;
  QPointer<EcranPiece> garde(this);
  QuestionConfirmation q{QStringLiteral("Supprimer cette pièce ?"),
                         QStringLiteral("La photo ou le PDF est effacé ; rien n’est entré en stock."),
                         QStringLiteral("Supprimer"), QStringLiteral("Annuler"), true};
  const bool oui = co_await Dialogues::courant().confirmer(this, q);
  // The screen may have gone while the question was open, so the answer alone is not enough to go
  // on.
  if (!oui || !garde)
    co_return;
  const std::function<void(bool)> occupe = [this](bool o) { _definirOccupe(o); };
  const std::function<QCoro::Task<>()> requete = [&]() -> QCoro::Task<> {
    co_await services().tenzal->supprimerPiece(garde->piece_.id);
  };
  if (!co_await stock::executer(this, occupe, requete))
    co_return;
  afficherMessage(garde, QStringLiteral("Pièce supprimée."));
  if (Route* r = routeDe(garde))
    r->fermer(true);
}

QCoro::Task<> EcranPiece::_voirPiece()
{
  QPointer<EcranPiece> garde(this);
  // A copy, because a refresh can replace piece_ while the file is being fetched and the name must
  // match the bytes.
  const PieceFournisseur piece = piece_;
  if (piece.est_image) {
    ouvrirPhotoPleinEcran(this, piece.url, piece.titre());
    co_return;
  }
  try {
    const QByteArray octets = co_await services().tenzal->fichier(piece.url);
    if (!garde)
      co_return;
    co_await fichiers::ouvrirFichier(octets, piece.nom_fichier);
  } catch (...) {
    if (garde)
      afficherErreur(garde, std::current_exception());
  }
}

// --- the list ---

QString ListePieces::resume(const PieceFournisseur& p)
{
  // Builds the second line of a list row: supplier, date, number of lines, then who imported it.
  // Date and importer are skipped when unknown.
  QStringList parties{stock::nomFournisseur(p)};
  if (p.date_piece)
    parties << Format::dateCourte(*p.date_piece);
  parties << Format::pluriel(p.lignes.size(), QStringLiteral("ligne"));
  if (p.importe_par && !p.importe_par->nom.isEmpty())
    parties << p.importe_par->nom;
  return parties.join(QStringLiteral(" · "));
}

namespace {

// A whole row acting as one button. QAbstractButton leaves painting to its subclass and takes no
// size from a layout, hence the two overrides.
class _ResumePiece : public QAbstractButton {
public:
  _ResumePiece(const PieceFournisseur& p, std::function<void()> toucher, QWidget* parent) : QAbstractButton(parent)
  {
    setObjectName(QStringLiteral("piece_%1").arg(p.id));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    auto* r = new QHBoxLayout(this);
    r->setContentsMargins(16, 12, 16, 12);
    r->setSpacing(12);
    auto* icone = new QLabel(this);
    icone->setObjectName(QStringLiteral("iconePiece"));
    icone->setProperty("icone", static_cast<int>(p.est_image ? Icone::Image : Icone::Recu));
    icone->setPixmap(
        pixmapIcone(p.est_image ? Icone::Image : Icone::Recu, QColor::fromRgba(couleurs::primaire), 24));
    r->addWidget(icone);
    auto* textes = new QVBoxLayout;
    textes->setSpacing(2);
    textes->addWidget(stock::texte(p.titre(), this, QStringLiteral("font-size: 15px; font-weight: 500;")));
    auto* resume = stock::texte(ListePieces::resume(p), this, stock::styleSecondaire(13));
    resume->setObjectName(QStringLiteral("resumePiece"));
    textes->addWidget(resume);
    r->addLayout(textes, 1);
    r->addSpacing(8);
    Etiquette* etat = nullptr;
    if (p.aVerifier())
      etat = new Etiquette(p.erreur_lecture.isEmpty() ? QStringLiteral("à vérifier") : QStringLiteral("à saisir"),
                           TonEtiquette::alerte, this);
    else
      etat = new Etiquette(QStringLiteral("✓ réceptionnée"), TonEtiquette::succes, this);
    etat->setObjectName(QStringLiteral("etatPiece"));
    r->addWidget(etat);
    // The labels cover most of the row; letting mouse events through them makes a press on the
    // text reach the button.
    for (QLabel* l : findChildren<QLabel*>())
      l->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(this, &QAbstractButton::clicked, this, std::move(toucher));
  }
  QSize sizeHint() const override { return layout()->sizeHint(); }

protected:
  void paintEvent(QPaintEvent*) override
  {
    QPainter p(this);
    p.fillRect(rect(), underMouse() ? QColor::fromRgba(couleurs::teinte) : QColor(Qt::white));
  }
};

QWidget* groupe(const QString& titre, QWidget* parent)
{
  QLabel* l = stock::titreSection(titre, parent);
  l->setObjectName(QStringLiteral("groupePieces"));
  return l;
}

} // namespace

ListePieces::ListePieces(Rappel apres, QWidget* parent) : QWidget(parent), apres_(std::move(apres))
{
  setObjectName(QStringLiteral("ListePieces"));
  auto* colonne = new QVBoxLayout(this);
  colonne->setContentsMargins(0, 0, 0, 0);
  // The loader takes two functions: one fetches the documents, the other turns them into widgets
  // and runs again after a reload.
  chargeur_ = new Chargeur<QList<PieceFournisseur>>(
      [] { return services().tenzal->pieces(); },
      [this](QWidget* parent, const QList<PieceFournisseur>& pieces, std::function<void()>) -> QWidget* {
        const stock::ColonneCentree colonne = stock::colonneCentree(parent, 0);
        QWidget* contenu = colonne.contenu;
        QVBoxLayout* c = colonne.colonne;
        c->addWidget(stock::texte(QStringLiteral("Photographiez une facture ou un bon de livraison avec « Facture / BL » "
                                                 ": les lignes sont lues et rapprochées des articles, vous vérifiez, puis "
                                                 "tout entre en stock en une fois."),
                                  contenu, stock::styleSecondaire(14)));
        c->addSpacing(14);
        if (pieces.isEmpty()) {
          auto* v = new Vide(QStringLiteral("Aucune facture ni bon de livraison importé."), Icone::Recu, contenu);
          v->setObjectName(QStringLiteral("videPieces"));
          c->addWidget(v);
        }
        // Two passes over the same list put the documents to check first. Within a group the order
        // received is kept, and an empty group gets no title.
        for (const bool aVerifier : {true, false}) {
          QList<PieceFournisseur> du;
          for (const PieceFournisseur& p : pieces)
            if (p.aVerifier() == aVerifier)
              du << p;
          if (du.isEmpty())
            continue;
          c->addWidget(groupe(aVerifier ? QStringLiteral("à vérifier") : QStringLiteral("réceptionnées"), contenu));
          c->addSpacing(8);
          QVBoxLayout* dans = nullptr;
          QFrame* boite = stock::boiteLignes(QStringLiteral("boitePieces"), contenu, &dans);
          for (const PieceFournisseur& p : du) {
            // The row holds its own copy of the document and a guarded pointer to the list, so a
            // press depends neither on the fetched list nor on this object still existing.
            QPointer<ListePieces> garde(this);
            dans->addWidget(new _ResumePiece(p, [garde, p] {
              if (garde)
                static_cast<void>(garde->_ouvrir(p));
            }, boite));
          }
          c->addWidget(boite);
          c->addSpacing(18);
        }
        c->addStretch(1);
        return colonne.poser(true);
      },
      this);
  colonne->addWidget(chargeur_);
  definirRechargement(this, [this] { static_cast<void>(chargeur_->recharger()); });
}

// Opens a document and reloads the list when its screen reports a change; simply looking at one
// costs no request.
QCoro::Task<> ListePieces::_ouvrir(PieceFournisseur piece)
{
  QPointer<ListePieces> garde(this);
  const bool change = co_await ouvrirPiece(this, piece);
  if (!garde || !change)
    co_return;
  co_await garde->chargeur_->recharger();
  // Checked again because the reload is a second wait during which the list may have been closed.
  // The callback is optional, and it runs after the list is up to date.
  if (garde && garde->apres_)
    co_await garde->apres_();
}
