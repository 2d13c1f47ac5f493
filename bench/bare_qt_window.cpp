// The yardstick for launch time and memory: a bare Qt 6 Widgets program that shows the same
// window as the shell about box (icon, three lines of text, an OK button), written directly
// against Qt. It stays open until OK, Return or the close box.
#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QSysInfo>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QDialog window;
  window.setWindowTitle("Xvfb probe");
  window.setFixedSize(360, 133);

  QImage icon(32, 32, QImage::Format_RGB32);
  icon.fill(Qt::white);
  for (int y = 4; y < 28; ++y)
    for (int x = 2; x < 30; ++x) icon.setPixel(x, y, y < 10 ? 0xFF1E50B4u : 0xFFE6E6E6u);
  QLabel image(&window);
  image.setPixmap(QPixmap::fromImage(icon));
  image.setGeometry(12, 12, 32, 32);

  QLabel first("Real windows", &window);
  QFont bold = first.font();
  bold.setBold(true);
  first.setFont(bold);
  first.setGeometry(56, 12, 292, 13);
  QLabel system(QSysInfo::prettyProductName() + " (kernel " + QSysInfo::kernelVersion() + ")", &window);
  system.setWordWrap(true);
  system.setGeometry(56, 31, 292, 26);
  QLabel other("Closed by a real key press or click.", &window);
  other.setWordWrap(true);
  other.setGeometry(56, 69, 292, 13);

  QPushButton ok("OK", &window);
  ok.setGeometry(273, 96, 75, 25);
  ok.setDefault(true);
  QObject::connect(&ok, &QPushButton::clicked, &window, &QDialog::accept);
  window.show();
  return window.exec() == QDialog::Accepted ? 0 : 1;
}
