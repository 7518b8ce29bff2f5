// The shared display components, and a gallery of them rendered to PNG.
#include "outils/format.h"
#include "support/fenetre_test.h"
#include "socle/theme.h"
#include "support/rendu_test.h"
#include "widgets/communs.h"
#include "widgets/fiche.h"
#include "widgets/texte.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <functional>

namespace {

// Renders the widget off screen with its children, so it works on a widget that was never shown.
// The coordinates are those of the image: they match the widget's own only at a device pixel ratio
// of 1.
QColor pixel(QWidget* w, int x, int y)
{
  return w->grab().toImage().pixelColor(x, y);
}

// fromRgba keeps the alpha byte, which the QColor(QRgb) constructor ignores. The constants
// compared here carry an alpha of 0xFF, as opaque pixels do.
QColor c(QRgb rgb)
{
  return QColor::fromRgba(rgb);
}

using Changement = std::function<void(QLabel&)>;

} // namespace

// Test columns go through Qt's meta-type system, which has to know the type. The macro must stand
// at global scope, hence its place after the anonymous namespace.
Q_DECLARE_METATYPE(Changement)

class TestCommuns : public QObject {
  Q_OBJECT

private Q_SLOTS:
  // The theme comes before any widget, since the sizes and colours checked below depend on it. A
  // failure here makes Qt Test skip the test functions.
  void initTestCase() { QVERIFY2(preparerTheme(), "Jost missing: run scripts/setup.sh"); }

  // Qt Test pairs a slot with the one of the same name ending in _data, and runs it once for each
  // row.
  void cloche_data();
  void cloche();
  void barreEtapes_data();
  void barreEtapes();
  void jauge_data();
  void jauge();
  void compteur_data();
  void compteur();
  void section();
  void enTeteBleuEtMode();
  void ongletEnTete();
  void etiquettes();
  void barreDetail();
  void ligneValeurEtVide();
  void texteMultiligne_data();
  void texteMultiligne();
  void texteLimite_data();
  void texteLimite();
  void motLong_data();
  void motLong();
  void galerie();
};

// The rows sit on the limits: zero and below give no badge, 99 is the last count written out, and
// 100 becomes "99+" while the accessible name keeps the real number.
void TestCommuns::cloche_data()
{
  QTest::addColumn<int>("nombre");
  QTest::addColumn<QString>("badge");
  QTest::addColumn<QString>("nom");
  QTest::newRow("0") << 0 << ""
                     << "Notifications";
  QTest::newRow("negative") << -2 << ""
                            << "Notifications";
  QTest::newRow("3") << 3 << "3"
                     << "Notifications, 3 non lues";
  QTest::newRow("99") << 99 << "99"
                      << "Notifications, 99 non lues";
  QTest::newRow("100") << 100 << "99+"
                       << "Notifications, 100 non lues";
}

void TestCommuns::cloche()
{
  QFETCH(int, nombre);
  QFETCH(QString, badge);
  QFETCH(QString, nom);
  // The bell has no window and is never shown: its size must be right from the constructor, and
  // pixel() draws it off screen.
  Cloche cloche(nombre);
  QCOMPARE(cloche.badge(), badge);
  QCOMPARE(cloche.accessibleName(), nom);
  QCOMPARE(cloche.size(), QSize(44, 44));
  // The badge is white in the top right corner; nothing there without it.
  const bool blanc = pixel(&cloche, 40, 10) == QColor(Qt::white);
  // Compares two booleans so that one line covers both cases: white at (40, 10) of the 44 by 44
  // bell with a badge, another colour without.
  QCOMPARE(blanc, !badge.isEmpty());
  QSignalSpy clics(&cloche, &QAbstractButton::clicked);
  QTest::mouseClick(&cloche, Qt::LeftButton);
  QCOMPARE(clics.size(), 1);
}

void TestCommuns::barreEtapes_data()
{
  QTest::addColumn<std::optional<int>>("etape");
  QTest::addColumn<bool>("actif");
  // One letter for each of the 13 segments, from left to right.
  QTest::addColumn<QString>("couleurs"); // a: accent, d: dark, b: border
  QTest::addColumn<QString>("nom");
  QTest::newRow("none") << std::optional<int>() << false << "bbbbbbbbbbbbb"
                        << "Travail clôturé";
  // Step 0 is treated as no step at all, even with actif true: same colours and same name as the
  // row above.
  QTest::newRow("0") << std::optional<int>(0) << true << "bbbbbbbbbbbbb"
                     << "Travail clôturé";
  // Steps before the current one take the accent. The current one takes it too while it is worked
  // on, and turns dark when it waits, as the next row shows: "aaaaa" against "aaaad".
  QTest::newRow("5 worked on") << std::optional<int>(5) << true << "aaaaabbbbbbbb"
                               << "Étape 5 sur 13";
  QTest::newRow("5 waiting") << std::optional<int>(5) << false << "aaaadbbbbbbbb"
                             << "Étape 5 sur 13";
  // The two ends: at step 13 no border colour remains, at step 1 there is no accent yet.
  QTest::newRow("13 waiting") << std::optional<int>(13) << false << "aaaaaaaaaaaad"
                              << "Étape 13 sur 13";
  QTest::newRow("1") << std::optional<int>(1) << false << "dbbbbbbbbbbbb"
                     << "Étape 1 sur 13";
}

void TestCommuns::barreEtapes()
{
  QFETCH(std::optional<int>, etape);
  QFETCH(bool, actif);
  QFETCH(QString, couleurs);
  QFETCH(QString, nom);
  BarreEtapes barre(etape, actif);
  QCOMPARE(barre.accessibleName(), nom);
  // 13 segments of 20 and 12 gaps of 3 make 296 pixels. The width divides exactly, so the segment
  // edges fall on whole pixels and the samples below are not blended.
  barre.resize(13 * 20 + 12 * 3, 6);
  const QImage image = barre.grab().toImage();
  // Segments count from 1 and the letters from 0, hence i - 1 in the string.
  for (int i = 1; i <= 13; ++i) {
    const QColor attendue = couleurs[i - 1] == QLatin1Char('a')   ? c(couleurs::accent)
                            : couleurs[i - 1] == QLatin1Char('d') ? c(couleurs::texte)
                                                                  : c(couleurs::bordure);
    QCOMPARE(barre.couleurSegment(i), attendue);
    // A segment and its gap take 23 pixels, so this samples the middle: x = 10 for the first, 12 *
    // 23 + 10 = 286 for the last, which covers 276 to 295.
    QCOMPARE(image.pixelColor((i - 1) * 23 + 10, 3), attendue); // as drawn, 3 apart
  }
  // The first segment covers x = 0 to 19 and the second starts at 23, so 21 is in the gap.
  QVERIFY(image.pixelColor(21, 3) != barre.couleurSegment(1)); // the gap between the first two segments
}

void TestCommuns::jauge_data()
{
  QTest::addColumn<double>("fraction");
  QTest::addColumn<double>("dessinee");
  QTest::newRow("half") << 0.5 << 0.5;
  QTest::newRow("1.4 is full") << 1.4 << 1.0;
  QTest::newRow("-0.2 is empty") << -0.2 << 0.0;
  // NaN needs its own row because comparisons with it are false, so a plain clamp to the range 0
  // to 1 would let it through.
  QTest::newRow("NaN is empty") << std::nan("") << 0.0;
}

void TestCommuns::jauge()
{
  QFETCH(double, fraction);
  QFETCH(double, dessinee);
  Jauge jauge(fraction, 8, c(couleurs::succes));
  jauge.resize(200, 8);
  // The getter returns the value already brought into range: 1.0 for 1.4, not what was passed in.
  QCOMPARE(jauge.fraction(), dessinee);
  QCOMPARE(jauge.height(), 8);
  const QImage image = jauge.grab().toImage();
  // Sampled one pixel inside each end: the left is filled as soon as the gauge is not empty, the
  // right only when it is full. At 0.5 the left has the success colour and the right the
  // background tint.
  QCOMPARE(image.pixelColor(1, 4), dessinee > 0 ? c(couleurs::succes) : c(couleurs::teinte));
  QCOMPARE(image.pixelColor(198, 4), dessinee >= 1 ? c(couleurs::succes) : c(couleurs::teinte));
}

void TestCommuns::compteur_data()
{
  QTest::addColumn<int>("n");
  QTest::addColumn<int>("m");
  QTest::addColumn<bool>("actif");
  QTest::addColumn<bool>("moins");
  QTest::addColumn<bool>("plus");
  // The first three rows are the two limits and a value between them: nothing to remove at 0,
  // nothing to add at n equal to m. The last switches both buttons off although 3 of 10 would
  // allow both.
  QTest::newRow("0 of 10") << 0 << 10 << true << false << true;
  QTest::newRow("3 of 10") << 3 << 10 << true << true << true;
  QTest::newRow("10 of 10") << 10 << 10 << true << true << false;
  QTest::newRow("disabled") << 3 << 10 << false << false << false;
}

void TestCommuns::compteur()
{
  QFETCH(int, n);
  QFETCH(int, m);
  QFETCH(bool, actif);
  QFETCH(bool, moins);
  QFETCH(bool, plus);
  Compteur compteur(n, m, actif);
  QCOMPARE(compteur.boutonRetirer()->isEnabled(), moins);
  QCOMPARE(compteur.boutonAjouter()->isEnabled(), plus);
  // The label is the minus sign U+2212, not the keyboard hyphen; the two look alike but do not
  // compare equal.
  QCOMPARE(compteur.boutonRetirer()->text(), QStringLiteral("−"));
  QCOMPARE(compteur.boutonRetirer()->accessibleName(), QStringLiteral("Retirer un exemplaire imprimé"));
  QCOMPARE(compteur.boutonAjouter()->accessibleName(), QStringLiteral("Ajouter un exemplaire imprimé"));
  auto* valeur = compteur.findChild<QLabel*>(QStringLiteral("valeurCompteur"));
  QCOMPARE(valeur->accessibleName(), QStringLiteral("%1 sur %2 imprimés").arg(n).arg(m));
  // The value is rich text with the total in a span of its own: for 3 of 10 it starts with "3
  // <span" and ends with "/ 10</span>".
  QVERIFY(valeur->text().startsWith(QStringLiteral("%1 <span").arg(n)));
  QVERIFY(valeur->text().endsWith(QStringLiteral("/ %1</span>").arg(m)));
  QSignalSpy changes(&compteur, &Compteur::change);
  compteur.show();
  // Both buttons are clicked in every row: a disabled one ignores the click, so it adds nothing to
  // the spy.
  QTest::mouseClick(compteur.boutonAjouter(), Qt::LeftButton);
  QTest::mouseClick(compteur.boutonRetirer(), Qt::LeftButton);
  QList<int> demandes;
  for (const auto& args : changes)
    demandes << args.first().toInt();
  // The signal carries the value asked for, counted from the unchanged n: 3 of 10 gives 4 then 2.
  // A counter that updated itself would give 4 then 3. At 0 of 10 the list is just 1, at 10 of 10
  // just 9.
  QList<int> attendues;
  if (plus)
    attendues << n + 1;
  if (moins)
    attendues << n - 1;
  QCOMPARE(demandes, attendues);
  QCOMPARE(compteur.valeur(), n); // the screen keeps the value
}

void TestCommuns::section()
{
  FenetreTest fenetre({600, 500});
  auto* sansTitre = new Section;
  auto* premier = new QLabel(QStringLiteral("Premier"));
  auto* second = new QLabel(QStringLiteral("Second"));
  sansTitre->ajouter(premier);
  sansTitre->ajouter(second);
  auto* bouton = new QPushButton(QStringLiteral("Modifier"));
  // The 10 is the spacing measured at the end of this test; sansTitre, built without arguments,
  // must give the same gap.
  auto* avecTitre = new Section(QStringLiteral("Livraison"), nullptr, 10, bouton);
  auto* enfant = new QLabel(QStringLiteral("Enfant"));
  avecTitre->ajouter(enfant);
  fenetre.poser(sansTitre);
  fenetre.poser(avecTitre);
  QVERIFY(fenetre.montrer());
  QCOMPARE(premier->y(),
           sansTitre->contentsRect().top() + sansTitre->layout()->contentsMargins().top()); // no gap above
  // QRect::bottom() is the last row inside the rectangle, one less than top plus height, hence the
  // extra - 1. A label on rows 0 to 19 followed by one at 30 gives 30 - 19 - 1 = 10 free pixels.
  QCOMPARE(second->y() - premier->geometry().bottom() - 1, 10);
  QCOMPARE(premier->width(), sansTitre->contentsRect().width() - 32); // stretched to the full width
  QLabel* titre = avecTitre->titre();
  QCOMPARE(titre->text(), QStringLiteral("Livraison"));
  QVERIFY(bouton->x() > titre->x()); // the action at the title's right
  // The title and the button share a row as tall as the taller of the two, so the gap below starts
  // from the lower bottom edge.
  const int basTitre = qMax(titre->geometry().bottom(), bouton->geometry().bottom());
  QCOMPARE(enfant->y() - basTitre - 1, 10);
}

void TestCommuns::enTeteBleuEtMode()
{
  FenetreTest fenetre({1280, 700});
  auto* entete = new EnTeteBleu(QStringLiteral("Production"));
  fenetre.poser(entete);
  QVERIFY(fenetre.montrer());
  QVERIFY(!entete->logoVisible()); // desktop mode: the side bar shows the logo
  // The switch lies between the two widths tried: at 900 the header shows its logo, at 1000 it
  // leaves it out. The waits are needed because the header follows the window's resize.
  fenetre.resize(900, 700);
  QTRY_VERIFY(entete->logoVisible());
  fenetre.resize(1000, 700);
  QTRY_VERIFY(!entete->logoVisible());
  fenetre.setProperty("modeBureau", false); // the frame's flag wins
  // Setting a property resizes nothing, so the header is told by hand. The window is still 1000
  // wide, where the width alone would hide the logo, so the visible logo comes from the flag.
  entete->actualiserMode();
  QVERIFY(entete->logoVisible());
  QCOMPARE(pixel(entete, 400, 5), c(couleurs::primaire));
  // A long title is cut with an ellipsis.
  entete->definirTitre(QString(200, QLatin1Char('x')));
  QTRY_VERIFY(entete->findChild<QLabel*>(QStringLiteral("titreEnTete"))->text().endsWith(QChar(0x2026)));
}

void TestCommuns::ongletEnTete()
{
  FenetreTest fenetre({400, 100});
  auto* fond = new QFrame;
  fond->setObjectName(QStringLiteral("fondOnglets"));
  // The id selector limits the rule to the frame; a bare background rule would also pass to the
  // tabs inside and spoil the pixel check.
  fond->setStyleSheet(QStringLiteral("#fondOnglets { background: #14729A; }"));
  auto* ligne = new QHBoxLayout(fond);
  auto* actif = new OngletEnTete(QStringLiteral("En cours"), true);
  auto* inactif = new OngletEnTete(QStringLiteral("Terminés"), false);
  ligne->addWidget(actif);
  ligne->addWidget(inactif);
  fenetre.poser(fond);
  QVERIFY(fenetre.montrer());
  QCOMPARE(pixel(actif, 4, 4), QColor(Qt::white));
  QVERIFY(actif->isChecked());
  QVERIFY(!inactif->isChecked());
  QSignalSpy touche(inactif, &OngletEnTete::touche);
  // A checkable button would normally change its own state on a click. Here the click only emits
  // touche, and the checked state moves when definirActif() is called.
  QTest::mouseClick(inactif, Qt::LeftButton);
  QCOMPARE(touche.size(), 1);
  QVERIFY(!inactif->isChecked()); // the screen decides
  inactif->definirActif(true);
  QVERIFY(inactif->isChecked());
}

void TestCommuns::etiquettes()
{
  FenetreTest fenetre({500, 200});
  // For each tone, the background comes first and the text colour second.
  const std::pair<TonEtiquette, std::pair<QRgb, QRgb>> tons[] = {
      {TonEtiquette::danger, {0xFFFDECEA, couleurs::erreur}},
      {TonEtiquette::alerte, {0xFFFDF3D7, couleurs::alerte}},
      {TonEtiquette::succes, {0xFFE5F3E9, couleurs::succes}},
      {TonEtiquette::plein, {couleurs::primaire, couleurs::blanc}},
  };
  QList<Etiquette*> etiquettes;
  auto* ligne = new QWidget;
  auto* disposition = new QHBoxLayout(ligne);
  for (const auto& [ton, couleursTon] : tons) {
    auto* e = new Etiquette(QStringLiteral("Statut"), ton);
    disposition->addWidget(e);
    etiquettes << e;
  }
  auto* pastille = new Pastille(QStringLiteral("Vinyle"));
  disposition->addWidget(pastille);
  fenetre.poser(ligne);
  QVERIFY(fenetre.montrer());
  // The 4 is the number of entries in tons; a tone added there needs this bound raised to be
  // checked.
  for (int i = 0; i < 4; ++i) {
    QCOMPARE(pixel(etiquettes[i], 1, 1), c(tons[i].second.first));
    // The text colour is read from the palette because the edges of drawn letters are blended with
    // the background and have no single colour.
    QCOMPARE(etiquettes[i]->palette().color(QPalette::WindowText), c(tons[i].second.second));
  }
  QCOMPARE(pixel(pastille, 1, 1), c(couleurs::teinte));
  QCOMPARE(pastille->palette().color(QPalette::WindowText), c(couleurs::primaire));
}

void TestCommuns::barreDetail()
{
  FenetreTest fenetre({800, 200});
  auto* sans = new BarreDetail(QStringLiteral("Travail 1042"));
  auto* avec = new BarreDetail(QStringLiteral("Stock"), QStringLiteral("12 articles"));
  avec->ajouterAction(new QPushButton(QStringLiteral("Exporter")));
  fenetre.poser(sans);
  fenetre.poser(avec);
  QVERIFY(fenetre.montrer());
  QCOMPARE(sans->height(), 60);
  QCOMPARE(sans->sizeHint().height(), 60);
  // The caption label exists even without a caption and is then hidden, so it must be looked up by
  // name and tested for visibility, not for absence.
  QVERIFY(!sans->findChild<QLabel*>(QStringLiteral("legendeBarre"))->isVisible());
  auto* legende = avec->findChild<QLabel*>(QStringLiteral("legendeBarre"));
  QVERIFY(legende->isVisible());
  auto* action = avec->findChild<QPushButton*>();
  // Free pixels between the caption and the action: 12 on top of the layout's own spacing, so a
  // spacing of 8 would make 20. The - 1 is again for QRect's inclusive right edge.
  QCOMPARE(action->x() - legende->geometry().right() - 1, 12 + avec->layout()->spacing());
}

void TestCommuns::texteMultiligne_data()
{
  // Each row changes the height by another route (text, font, style sheet, margins, indent,
  // format, wrapping), since a remembered height has to be forgotten on every one of them.
  QTest::addColumn<Changement>("changement");
  QTest::newRow("texte plus long") << Changement([](QLabel& l) {
    l.setText(QStringLiteral("Une phrase bien plus longue, qui demande plusieurs lignes à cette largeur."));
  });
  QTest::newRow("texte vidé") << Changement([](QLabel& l) { l.setText({}); });
  QTest::newRow("police") << Changement([](QLabel& l) {
    QFont f = l.font();
    f.setPixelSize(28);
    l.setFont(f);
  });
  QTest::newRow("feuille de style") << Changement(
      [](QLabel& l) { l.setStyleSheet(QStringLiteral("QLabel { font-size: 26px; padding: 6px; }")); });
  QTest::newRow("marges") << Changement([](QLabel& l) { l.setContentsMargins(40, 10, 40, 10); });
  QTest::newRow("marge et retrait") << Changement([](QLabel& l) {
    l.setMargin(12);
    l.setIndent(30);
  });
  QTest::newRow("texte riche") << Changement([](QLabel& l) {
    l.setTextFormat(Qt::RichText);
    l.setText(QStringLiteral("Surface <b>12 m²</b><br>et une seconde ligne"));
  });
  QTest::newRow("sans retour à la ligne") << Changement([](QLabel& l) { l.setWordWrap(false); });
}

// The remembered heights follow every change that moves the text, as a plain label's do.
void TestCommuns::texteMultiligne()
{
  QFETCH(Changement, changement);
  const QString texte = QStringLiteral("Seule la désignation est exigée : le reste attend le brief.");
  FenetreTest fenetre({400, 300});
  auto* texteMultiligne = new TexteMultiligne(texte);
  auto* reference = new QLabel(texte);
  reference->setWordWrap(true);
  fenetre.poser(texteMultiligne);
  fenetre.poser(reference);
  QVERIFY(fenetre.montrer());
  // Fills the memory for both widths before the change, and checks that the ordinary wrapping
  // agrees with QLabel's as long as the words fit.
  for (const int largeur : {120, 300})
    QCOMPARE(texteMultiligne->heightForWidth(largeur), reference->heightForWidth(largeur));
  // Asked again before any layout pass, at the widths it remembers: it answers as a label that
  // never answered before. (At 120 px some changes leave a word wider than the text, which a
  // QLabel lets overflow and a TexteMultiligne breaks, hence a new TexteMultiligne as reference.)
  changement(*texteMultiligne);
  auto* neuf = new TexteMultiligne(texte);
  fenetre.poser(neuf);
  // The new label gets the same change before it is asked for a height, so it has nothing
  // remembered that could be out of date.
  changement(*neuf);
  // A style sheet takes effect when the widget is polished, which normally waits for it to be
  // shown; without this call the reference could answer with the old font.
  neuf->ensurePolished();
  // 300 was the last width asked before the change, so it goes first here: a height kept from then
  // would come out at once.
  for (const int largeur : {300, 120})
    QCOMPARE(texteMultiligne->heightForWidth(largeur), neuf->heightForWidth(largeur));
}

void TestCommuns::texteLimite_data()
{
  QTest::addColumn<QString>("texte");
  QTest::addColumn<int>("largeur");
  QTest::addColumn<int>("lignes"); // shown
  QTest::addColumn<bool>("coupe");
  QTest::newRow("court, une ligne") << "même carrosserie : Jumbo" << 400 << 1 << false;
  QTest::newRow("deux lignes tenues")
      << "même carrosserie : Castel Jumbo, Oryx Atlas, Cargo III" << 200 << 2 << false;
  QTest::newRow("au-delà de deux lignes")
      << "même carrosserie : Castel Jumbo, Oryx Atlas, Cargo III, Cargo IV, Master L3H2, Boxer L3H2" << 160
      << 2 << true;
  // With no space to break at, the address has to be split inside the word and still end with the
  // ellipsis on the second line.
  QTest::newRow("adresse sans espace")
      << "https://constructeur.example.com/cargo/dimensions/fourgon/l2h2/2021/fiche-technique-complete.pdf"
      << 160 << 2 << true;
}

void TestCommuns::texteLimite()
{
  QFETCH(QString, texte);
  QFETCH(int, largeur);
  QFETCH(int, lignes);
  QFETCH(bool, coupe);
  FenetreTest fenetre({largeur, 300});
  auto* l = new TexteLimite(2);
  l->definirTexte(texte);
  fenetre.poser(l);
  QVERIFY(fenetre.montrer());
  // The cut depends on the width, so the layout must have settled before the text is read.
  QTRY_COMPARE(l->width(), largeur);
  // text() holds the lines as shown, separated by newlines the widget put in itself;
  // texteComplet() keeps the original.
  const QStringList montrees = l->text().split(u'\n');
  QCOMPARE(montrees.size(), lignes);
  QCOMPARE(l->coupe(), coupe);
  QCOMPARE(montrees.last().endsWith(u'…'), coupe);
  // The tooltip is there only when something was cut; a text that fits gets none.
  QCOMPARE(l->toolTip(), coupe ? texte : QString());
  QCOMPARE(l->texteComplet(), texte);
  for (const QString& m : montrees)
    QVERIFY2(l->fontMetrics().horizontalAdvance(m) <= largeur, qPrintable(m));
  // The height follows the lines really shown: a short text takes one line, not the two it is
  // allowed.
  QCOMPARE(l->heightForWidth(largeur), lignes * l->fontMetrics().lineSpacing());
  // Without a cut, joining the lines must give back the whole text. simplified() evens out the
  // spaces left around the breaks.
  if (!coupe)
    QCOMPARE(montrees.join(u' ').simplified(), texte.simplified());
}

void TestCommuns::ligneValeurEtVide()
{
  FenetreTest fenetre({600, 300});
  auto* ligne = new LigneValeur(QStringLiteral("Montant"), Format::montant(1234.5), true);
  auto* vide = new Vide(QStringLiteral("Aucun article"));
  fenetre.poser(ligne);
  fenetre.poser(vide);
  QVERIFY(fenetre.montrer());
  // The thousands separator is a no-break space, which keeps the amount on one line, and the
  // single decimal is not padded to two.
  QCOMPARE(ligne->valeur()->text(), QStringLiteral("1\u00A0234,5 DT HT"));
  QVERIFY(ligne->valeur()->alignment() & Qt::AlignRight);
  // The value takes twice the width of its label, within 14 pixels: beside a label of 190,
  // anything from 366 to 394 passes.
  QVERIFY(qAbs(ligne->valeur()->width() - 2 * ligne->libelle()->width()) <= 14);
  QVERIFY(ligne->valeur()->font().weight() > ligne->libelle()->font().weight());
  QCOMPARE(vide->texte(), QStringLiteral("Aucun article"));
  QCOMPARE(vide->findChild<QLabel*>(QStringLiteral("texteVide"))->palette().color(QPalette::WindowText),
           c(couleurs::texteSecondaire));
}

using Fabrique = std::function<QWidget*(const QString&)>;

void TestCommuns::motLong_data()
{
  // The rows hold functions and not widgets, so that each widget is made inside its own test run,
  // with the long word that run prepares.
  QTest::addColumn<Fabrique>("fabrique");
  QTest::addColumn<bool>("uneLigne"); // cut with an ellipsis rather than wrapped
  QTest::newRow("texte multiligne") << Fabrique([](const QString& t) { return new TexteMultiligne(t); })
                                    << false;
  QTest::newRow("texte de fiche") << Fabrique([](const QString& t) { return texteFiche(t, nullptr); })
                                  << false;
  QTest::newRow("valeur d’une ligne")
      << Fabrique([](const QString& t) { return new LigneValeur(QStringLiteral("Motif"), t); }) << false;
  QTest::newRow("titre de section") << Fabrique([](const QString& t) { return new Section(t); }) << false;
  QTest::newRow("cadre d’action") << Fabrique([](const QString& t) { return new CadreAction(t); }) << false;
  // The word is given twice so that both texts of the component are put to the test, as in the bar
  // title row below.
  QTest::newRow("confirmation") << Fabrique([](const QString& t) { return new Confirmation(t, t); }) << false;
  QTest::newRow("liste vide") << Fabrique([](const QString& t) { return new Vide(t); }) << false;
  QTest::newRow("sources") << Fabrique([](const QString& t) {
    return sectionSources(QStringLiteral("sources"), {t}, nullptr);
  }) << false;
  QTest::newRow("pastille") << Fabrique([](const QString& t) { return new Pastille(t); }) << true;
  QTest::newRow("étiquette") << Fabrique([](const QString& t) {
    return new Etiquette(t, TonEtiquette::alerte);
  }) << true;
  QTest::newRow("titre de barre") << Fabrique([](const QString& t) { return new BarreDetail(t, t); }) << true;
}

// A word of 300 characters never makes its page wider than the window: a wrapped text breaks inside
// it, a one-line text is cut with an ellipsis and shows it whole in its tooltip.
void TestCommuns::motLong()
{
  QFETCH(Fabrique, fabrique);
  QFETCH(bool, uneLigne);
  QString mot;
  // Each piece has 7 letters, 2 digits padded with a zero and an underscore: 10 characters, 30
  // times. No spaces, so ordinary wrapping finds no place to break.
  for (int i = 0; i < 30; ++i)
    mot += QStringLiteral("Fichier%1_").arg(i, 2, 10, QLatin1Char('0'));
  QCOMPARE(mot.size(), 300);
  FenetreTest fenetre({900, 700});
  auto* zone = new QScrollArea;
  // A resizable scroll area still lets its page grow to the page's minimum width, so a component
  // that cannot shrink shows up as a page wider than the viewport.
  zone->setWidgetResizable(true);
  zone->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* page = new QWidget;
  auto* colonne = new QVBoxLayout(page);
  colonne->setContentsMargins(16, 16, 16, 16);
  QWidget* w = fabrique(mot);
  // The component shares a row with a button, as it may on a real page: it has to give way to it
  // and not push it out.
  auto* ligne = new QWidget;
  auto* dansLigne = new QHBoxLayout(ligne);
  dansLigne->setContentsMargins(0, 0, 0, 0);
  dansLigne->addWidget(w, 1);
  dansLigne->addWidget(new QPushButton(QStringLiteral("Modifier")));
  colonne->addWidget(ligne);
  colonne->addStretch(1);
  zone->setWidget(page);
  fenetre.poser(zone);
  QVERIFY(fenetre.montrer());
  QTRY_VERIFY(page->width() <= zone->viewport()->width());
  // The page could be squeezed to fit for the moment; the minimum hint shows that it never asks
  // for more than the window's 900.
  QVERIFY(page->minimumSizeHint().width() <= 900);
  // The page may have the right width while a child sticks out of it, so the component's right
  // edge is checked in the page's coordinates.
  QVERIFY(w->mapTo(page, QPoint(w->width(), 0)).x() <= page->width());
  capturer(zone, QStringLiteral("mot_long_") +
                     QString::fromUtf8(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_')));
  if (uneLigne) {
    QList<TexteLigne*> coupes;
    for (TexteLigne* t : w->findChildren<TexteLigne*>())
      if (t->coupe())
        coupes << t;
    // findChildren leaves out the widget it is called on, so a component that is itself a
    // TexteLigne is added here.
    if (auto* t = dynamic_cast<TexteLigne*>(w); t && t->coupe())
      coupes << t;
    QVERIFY(!coupes.isEmpty());
    for (TexteLigne* t : coupes) {
      // A TexteLigne keeps the whole word in text() and shortens only what it draws, unlike
      // TexteLimite, whose text() holds the cut lines.
      QCOMPARE(t->text(), mot);
      QCOMPARE(t->toolTip(), mot);
    }
    return;
  }
  // A text limited to a few lines ends its last line with "…", the whole text in its tooltip.
  for (QLabel* l : w->findChildren<QLabel*>())
    if (auto* t = dynamic_cast<TexteLimite*>(l); t && t->texteComplet() == mot) {
      QVERIFY(t->coupe());
      QVERIFY(t->text().endsWith(QChar(0x2026)));
      QCOMPARE(t->toolTip(), mot);
      return;
    }
  // The word is drawn on several lines: the text is taller than two lines, and whole.
  QLabel* texte = nullptr;
  for (QLabel* l : w->findChildren<QLabel*>())
    if (l->text() == mot)
      texte = l;
  // No child holds the word when the component is itself the label, as with TexteMultiligne.
  if (!texte)
    texte = qobject_cast<QLabel*>(w);
  QVERIFY(texte);
  QCOMPARE(texte->text(), mot);
  // A label whose maximum height is about two lines cannot grow further and passes by the second
  // condition. For the others that maximum is Qt's very large default, so they must really be
  // taller than two lines.
  QVERIFY(texte->height() > 2 * texte->fontMetrics().lineSpacing() ||
          texte->maximumHeight() <= 2 * texte->fontMetrics().lineSpacing() + 2);
}

// One page made of every component, to look at.
void TestCommuns::galerie()
{
  FenetreTest fenetre({900, 1280});
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("page"));
  auto* colonne = new QVBoxLayout(page);
  colonne->setContentsMargins(0, 0, 0, 24);
  colonne->setSpacing(12);

  auto* entete = new EnTeteBleu(QStringLiteral("Production"));
  entete->ajouterAction(new Cloche(3));
  auto* onglets = new QWidget;
  auto* lo = new QHBoxLayout(onglets);
  lo->setContentsMargins(0, 0, 0, 0);
  lo->setSpacing(8);
  lo->addWidget(new OngletEnTete(QStringLiteral("En cours"), true));
  lo->addWidget(new OngletEnTete(QStringLiteral("En attente"), false));
  lo->addWidget(new OngletEnTete(QStringLiteral("Terminés"), false));
  lo->addStretch(1);
  entete->ajouterLigne(onglets);
  colonne->addWidget(entete);

  auto* barre =
      new BarreDetail(QStringLiteral("Travail 1042 — Vitrine Carthage"), QStringLiteral("Étape 8 sur 13"));
  barre->ajouterAction(new QPushButton(QStringLiteral("Modifier")));
  colonne->addWidget(barre);

  auto* corps = new QWidget;
  auto* cc = new QVBoxLayout(corps);
  cc->setContentsMargins(16, 0, 16, 0);
  cc->setSpacing(12);

  auto* resume = new Section(QStringLiteral("Résumé"), nullptr, 10, new QPushButton(QStringLiteral("Voir")));
  auto* tags = new QWidget;
  auto* lt = new QHBoxLayout(tags);
  lt->setContentsMargins(0, 0, 0, 0);
  lt->setSpacing(6);
  lt->addWidget(new Etiquette(QStringLiteral("En retard"), TonEtiquette::danger));
  lt->addWidget(new Etiquette(QStringLiteral("BAT en attente"), TonEtiquette::alerte));
  lt->addWidget(new Etiquette(QStringLiteral("Payé"), TonEtiquette::succes));
  lt->addWidget(new Etiquette(QStringLiteral("Urgent"), TonEtiquette::plein));
  lt->addWidget(new Pastille(QStringLiteral("Vinyle mat")));
  lt->addStretch(1);
  resume->ajouter(tags);
  resume->ajouter(new BarreEtapes(8, true));
  resume->ajouter(new LigneValeur(QStringLiteral("Client"), QStringLiteral("Magasins Carthage")));
  resume->ajouter(new LigneValeur(QStringLiteral("Dimensions"), Format::dimensions(120, 80.5)));
  resume->ajouter(new LigneValeur(QStringLiteral("Surface"), Format::quantite(12.75, QStringLiteral("m²"))));
  resume->ajouter(new LigneValeur(QStringLiteral("Prix de vente"), Format::montant(14250.5), true));
  auto* jauge = new QWidget;
  auto* lj = new QVBoxLayout(jauge);
  lj->setContentsMargins(0, 0, 0, 0);
  lj->setSpacing(4);
  auto* lg = new QLabel(QStringLiteral("Marge : 62 %"));
  lg->setProperty("role", QStringLiteral("secondaire"));
  lj->addWidget(lg);
  // 0.62 matches the "62 %" of the caption above; the two are separate values and must be changed
  // together.
  lj->addWidget(new Jauge(0.62, 8, c(couleurs::succes)));
  resume->ajouter(jauge);
  cc->addWidget(resume);

  auto* cadre = new CadreAction(QStringLiteral("Impression"));
  cadre->ajouter(new Compteur(3, 10));
  auto* bouton = new QPushButton(QStringLiteral("Marquer imprimé"));
  bouton->setProperty("role", QStringLiteral("plein"));
  cadre->ajouter(bouton);
  cadre->ajouter(new Confirmation(QStringLiteral("Envoyé en finition"),
                                  QStringLiteral("Les 10 exemplaires sont imprimés.")));
  cc->addWidget(cadre);

  auto* saisie = new Section(QStringLiteral("Saisie"));
  auto* largeur =
      new ChampNombre(QStringLiteral("Largeur"), {.suffixe = QStringLiteral("cm"), .obligatoire = true});
  largeur->definirTexte(Format::saisie(120.5));
  saisie->ajouter(largeur);
  // A filled date field, followed by one built from nullopt, so that the picture shows both looks.
  saisie->ajouter(
      new ChampDate(QStringLiteral("Date de pose"), QDateTime(QDate(2026, 3, 5), QTime(14, 30)), true));
  saisie->ajouter(new ChampDate(QStringLiteral("Livraison"), std::nullopt, false, true, true));
  saisie->ajouter(new ChampTexte(
      decorationChamp(QStringLiteral("Remarque"), {.aide = QStringLiteral("Visible par l’atelier"),
                                                   .exemple = QStringLiteral("Facultatif")})));
  // The callback does nothing: the gallery is drawn and never clicked.
  saisie->ajouter(new BoutonsChoix<int>(
      {{1, QStringLiteral("Urgente")}, {2, QStringLiteral("Normale")}, {3, QStringLiteral("Basse")}}, {2},
      [](const int&) {}));
  cc->addWidget(saisie);
  cc->addWidget(new Vide(QStringLiteral("Aucun bon de livraison pour ce travail.")));
  colonne->addWidget(corps);
  // The stretch takes the spare height, which would otherwise be spread among the components and
  // distort them.
  colonne->addStretch(1);
  fenetre.poser(page);
  QVERIFY(fenetre.montrer());
  // Lets the pending layout and paint events run, so that the picture shows the settled page.
  QTest::qWait(50);
  QVERIFY(!capturer(&fenetre, QStringLiteral("composants")).isEmpty());
  // Whole at both widths: nothing wider than the window, no text or button label cut.
  for (const int largeur : {900, 1280}) {
    // This largeur is a width in pixels and hides the number field of the same name declared
    // above. The first pass resizes to the size the window was created with.
    fenetre.resize(largeur, 1280);
    QTRY_COMPARE(page->width(), largeur);
    const QStringList defauts = defautsDeRendu(&fenetre);
    // The message puts the width before the list of defects, one to a line, because the same page
    // is tried at two widths in a single test.
    QVERIFY2(defauts.isEmpty(),
             qPrintable(QString::number(largeur) + QStringLiteral(" px :\n") + defauts.join(u'\n')));
  }
}

// Creates the application and runs the slots in the order they are declared, so the gallery comes
// last.
QTEST_MAIN(TestCommuns)
#include "test_communs.moc"
