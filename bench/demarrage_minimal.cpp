// The floor of the start-up benchmark: a Qt Widgets program that loads one Jost font and shows
// one label.
#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QLabel>

int main(int argc, char** argv)
{
  QApplication application(argc, argv);
  QFontDatabase::addApplicationFont(QStringLiteral(TZ_ASSETS "/fonts/jost-latin-400-normal.ttf"));
  QLabel etiquette(QStringLiteral("Connexion"));
  etiquette.setFont(QFont(QStringLiteral("Jost"), 14));
  etiquette.resize(1280, 800);
  etiquette.show();
  return QApplication::exec();
}
