// The theme: Jost made from its npm package, the palette, the style sheet, the logo.
#include "support/fenetre_test.h"
#include "socle/theme.h"
#include "widgets/communs.h"

#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QFontInfo>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

class TestTheme : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void initTestCase() { QVERIFY2(preparerTheme(), "Jost missing: run scripts/setup.sh"); }

  void polices();
  void palette();
  void feuilleDeStyle();
  void boutons();
  void roles();
  void hauteursDonnees_data();
  void hauteursDonnees();
  void logo();
};

void TestTheme::polices()
{
  // The eight TrueType files made from the WOFF files load: four weights of each subset.
  QCOMPARE(theme::chargerPolices(QStringLiteral(TZ_ASSETS)), 8);
  QVERIFY(QFontDatabase::families().contains(QStringLiteral("Jost")));
  QVERIFY(QFontDatabase::families().contains(QStringLiteral("Jost Latin Ext")));
  for (const int poids : {400, 500, 600, 700}) {
    QFont f(QStringLiteral("Jost"));
    f.setWeight(QFont::Weight(poids));
    QCOMPARE(QFontInfo(f).family(), QStringLiteral("Jost"));
  }
  // The basic letters come from Jost itself, not from the latin-ext subset or a fallback.
  QCOMPARE(QFontInfo(QApplication::font()).family(), QStringLiteral("Jost"));
  QCOMPARE(QApplication::font().pixelSize(), theme::taillePolice);
  QVERIFY(QFontMetrics(QApplication::font()).inFont(QChar(0x00E9))); // é
  QVERIFY(QFontMetrics(QApplication::font()).inFont(QChar(0x2212))); // −
  QVERIFY(QFontMetrics(QApplication::font()).inFont(QChar(0x00D7))); // ×
  // A folder without fonts loads nothing.
  QCOMPARE(theme::chargerPolices(QStringLiteral("/nonexistent")), 0);
}

void TestTheme::palette()
{
  const QPalette p = QApplication::palette();
  QCOMPARE(p.color(QPalette::Window), QColor::fromRgba(couleurs::fond));
  QCOMPARE(p.color(QPalette::WindowText), QColor::fromRgba(couleurs::texte));
  QCOMPARE(p.color(QPalette::Highlight), QColor::fromRgba(couleurs::primaire));
  QCOMPARE(p.color(QPalette::Base), QColor(Qt::white));
  QCOMPARE(p.color(QPalette::Disabled, QPalette::ButtonText), QColor::fromRgba(couleurs::desactive));
}

void TestTheme::feuilleDeStyle()
{
  const QString feuille = qApp->styleSheet();
  QCOMPARE(feuille, theme::feuilleDeStyle());
  // Every colour name was filled in, and corners are square.
  QVERIFY2(!feuille.contains(QLatin1Char('@')),
           qPrintable(feuille.mid(feuille.indexOf(QLatin1Char('@')), 40)));
  QVERIFY(feuille.contains(QStringLiteral("border-radius: 0px")));
  const QRegularExpression arrondi(QStringLiteral("border-radius:\\s*[1-9]"));
  QVERIFY(!arrondi.match(feuille).hasMatch());
  for (const QRgb c : {couleurs::primaire, couleurs::texte, couleurs::texteSecondaire, couleurs::erreur,
                       couleurs::bordure, couleurs::teinte, couleurs::desactive})
    QVERIFY(feuille.contains(QColor::fromRgba(c).name().toUpper()));
}

void TestTheme::boutons()
{
  FenetreTest fenetre({400, 200});
  auto* plein = new QPushButton(QStringLiteral("Enregistrer"));
  plein->setProperty("role", QStringLiteral("plein"));
  plein->setFocusPolicy(Qt::NoFocus); // the focus ring is drawn in the dark colour
  auto* contour = new QPushButton(QStringLiteral("Annuler"));
  auto* inactif = new QPushButton(QStringLiteral("Envoyer"));
  inactif->setProperty("role", QStringLiteral("plein"));
  inactif->setEnabled(false);
  fenetre.poser(plein);
  fenetre.poser(contour);
  fenetre.poser(inactif);
  QVERIFY(fenetre.montrer());
  const auto milieu = [](QPushButton* b) { return b->grab().toImage().pixelColor(6, b->height() / 2); };
  QCOMPARE(milieu(plein), QColor::fromRgba(couleurs::primaire));
  QCOMPARE(milieu(contour), QColor(Qt::white));
  QCOMPARE(contour->grab().toImage().pixelColor(0, contour->height() / 2),
           QColor::fromRgba(couleurs::primaire));
  QCOMPARE(milieu(inactif), QColor::fromRgba(couleurs::desactive));
  // Square corners: the corner pixel of a filled button is filled.
  QCOMPARE(plein->grab().toImage().pixelColor(0, 0), QColor::fromRgba(couleurs::primaire));
  // Filled and outlined buttons are as wide as their place.
  QCOMPARE(plein->width(), fenetre.width());
}

// Every role a widget can be given is one the style sheet reads, and the setter styles the widget
// again when it already was.
void TestTheme::roles()
{
  const QString feuille = qApp->styleSheet();
  for (const Role r :
       {Role::plein, Role::danger, Role::texte, Role::icone, Role::puce, Role::secondaire, Role::aide,
        Role::libelle, Role::titrePage, Role::titreSection, Role::erreur, Role::photo})
    QVERIFY2(feuille.contains(QStringLiteral("[role=\"%1\"]").arg(nomRole(r))), qPrintable(nomRole(r)));

  FenetreTest fenetre({400, 200});
  auto* bouton = new QPushButton(QStringLiteral("Exporter en Excel"));
  bouton->setFocusPolicy(Qt::NoFocus);
  fenetre.poser(bouton);
  QVERIFY(fenetre.montrer());
  const auto milieu = [bouton] { return bouton->grab().toImage().pixelColor(6, bouton->height() / 2); };
  QCOMPARE(milieu(), QColor(Qt::white));
  definirRole(bouton, Role::plein); // after polish
  QCOMPARE(bouton->property("role").toString(), QStringLiteral("plein"));
  QCOMPARE(milieu(), QColor::fromRgba(couleurs::primaire));
  definirRole(bouton, Role::danger);
  QCOMPARE(milieu(), QColor::fromRgba(couleurs::erreur));

  // A black page keeps its black under the application's sheet.
  auto* page = new QWidget;
  definirRole(page, Role::photo);
  page->setFixedHeight(40);
  fenetre.poser(page);
  QTRY_VERIFY(page->isVisible());
  QCOMPARE(page->grab().toImage().pixelColor(10, 10), QColor(Qt::black));
}

void TestTheme::hauteursDonnees_data()
{
  QTest::addColumn<int>("hauteur");
  QTest::addColumn<bool>("fixe");
  QTest::addColumn<bool>("plein");
  QTest::newRow("barre de recherche, 46 fixe") << 46 << true << false;
  QTest::newRow("envoyer au client, 48 au moins") << 48 << false << true;
  QTest::newRow("examiner, 44 au moins") << 44 << false << false;
}

// A height set in code holds against the sheet's button rule, before and after the button is styled
// again.
void TestTheme::hauteursDonnees()
{
  QFETCH(int, hauteur);
  QFETCH(bool, fixe);
  QFETCH(bool, plein);
  FenetreTest fenetre({400, 300});
  auto* bouton = new QPushButton(QStringLiteral("Envoyer au client"));
  if (plein)
    definirRole(bouton, Role::plein);
  if (fixe)
    bouton->setFixedHeight(hauteur);
  else
    bouton->setMinimumHeight(hauteur);
  auto* hote = new QWidget;
  auto* ligne = new QHBoxLayout(hote);
  ligne->addWidget(bouton, 0, Qt::AlignVCenter);
  fenetre.poser(hote);
  QVERIFY(fenetre.montrer());
  QCOMPARE(bouton->height(), hauteur);
  theme::repolir(bouton);
  bouton->setFocus();
  QCoreApplication::processEvents();
  QCOMPARE(bouton->minimumHeight(), hauteur);
  QCOMPARE(bouton->height(), hauteur);
}

void TestTheme::logo()
{
  const QPixmap logo = theme::logo(36, 2.0);
  QVERIFY(!logo.isNull());
  QCOMPARE(logo.size(), QSize(72, 72));
  QCOMPARE(logo.deviceIndependentSize().toSize(), QSize(36, 36));
  const QImage image = logo.toImage();
  QCOMPARE(image.pixelColor(2, 2), QColor(Qt::white));
  // The word mark is drawn in the dark text colour.
  bool texte = false;
  for (int x = 0; x < image.width() && !texte; ++x)
    for (int y = 0; y < image.height() && !texte; ++y)
      texte = image.pixelColor(x, y) == QColor::fromRgba(couleurs::texte);
  QVERIFY(texte);
  QVERIFY(QDir().mkpath(QStringLiteral(TZ_CAPTURES)));
  QVERIFY(theme::logo(200).save(QStringLiteral(TZ_CAPTURES "/logo.png")));
}

QTEST_MAIN(TestTheme)
#include "test_theme.moc"
