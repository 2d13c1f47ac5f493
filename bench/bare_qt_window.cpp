// The yardstick for launch time and memory: a bare Qt 6 Widgets program that shows the same
// window as the shell about box (icon, three lines of text, an OK button) or, with the argument
// "password", as the password dialog (a frame, two labelled edits, an icon, OK and Cancel),
// written directly against Qt. Like the library's windows it shows the desktop theme's icon
// (which reads an icon file through Qt's image readers). It stays open until OK, Return or the
// close box.
#include <QApplication>
#include <QDialog>
#include <QFrame>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QSysInfo>
#include <cstring>

namespace {

QPixmap Icon(const char* name) {
  // Without a desktop session Qt searches hicolor only, as the library's Qt platform knows.
  if (QIcon::fallbackThemeName() == "hicolor") QIcon::setFallbackThemeName("default");
  const QIcon themed = QIcon::fromTheme(name);
  if (!themed.isNull()) return themed.pixmap(32, 32);
  QImage icon(32, 32, QImage::Format_RGB32);
  icon.fill(Qt::white);
  for (int y = 4; y < 28; ++y)
    for (int x = 2; x < 30; ++x) icon.setPixel(x, y, y < 10 ? 0xFF1E50B4u : 0xFFE6E6E6u);
  return QPixmap::fromImage(icon);
}

int Password() {
  QDialog window;
  window.setWindowTitle("Please enter your password");
  window.setFixedSize(320, 200);
  QFrame bevel(&window);
  bevel.setFrameStyle(QFrame::Box | QFrame::Sunken);
  bevel.setGeometry(10, 10, 300, 180);
  QLabel user("User name:", &window);
  user.setGeometry(16, 20, 57, 13);
  QLineEdit userEdit(&window);
  userEdit.setGeometry(16, 36, 201, 24);
  QLabel password("Password:", &window);
  password.setGeometry(16, 60, 55, 13);
  QLineEdit passEdit(&window);
  passEdit.setEchoMode(QLineEdit::Password);
  passEdit.setGeometry(16, 76, 201, 24);
  QLabel image(&window);
  image.setPixmap(Icon("dialog-password"));
  image.setGeometry(265, 20, 32, 32);
  QPushButton ok("OK", &window);
  ok.setGeometry(15, 104, 75, 25);
  ok.setDefault(true);
  QPushButton cancel("Cancel", &window);
  cancel.setGeometry(94, 104, 75, 25);
  QObject::connect(&ok, &QPushButton::clicked, &window, &QDialog::accept);
  QObject::connect(&cancel, &QPushButton::clicked, &window, &QDialog::reject);
  passEdit.setFocus();
  window.show();
  return window.exec() == QDialog::Accepted ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc > 1 && std::strcmp(argv[1], "password") == 0) return Password();
  QDialog window;
  window.setWindowTitle("Xvfb probe");
  window.setFixedSize(360, 133);

  QLabel image(&window);
  image.setPixmap(Icon("help-about"));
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
