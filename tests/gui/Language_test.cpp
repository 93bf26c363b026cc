// The windows in German, as LANG=de_DE.UTF-8 gives them (the test's
// environment sets it): the logic's texts through the translator, the
// windows' captions and menus, and Qt's own buttons in message boxes; the
// words unit records keep stay English.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include "Aboutdialog.h"
#include "Formstate.h"
#include "Layertexts.h"
#include "Mainwindow.h"
#include "Messagedetails.h"
#include "Operatormessages.h"
#include "Portsearchdialog.h"
#include "Profilecheck.h"
#include "Qstringprint.h"
#include "Qtformview.h"
#include "Translations.h"
#include "Unwrittentext.h"
#include "Waitfor.h"

namespace {

class GermanWindowsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { Language = InstallTranslations(qApp, QLocale::system()); }
  static QString Language;
};
QString GermanWindowsTest::Language;

TEST_F(GermanWindowsTest, TheLocaleOfTheEnvironmentChoosesGerman) {
  EXPECT_EQ(QLocale::system().name(), "de_DE");
  EXPECT_EQ(Language, "de");
}

TEST_F(GermanWindowsTest, LocalesWithoutATranslationStayEnglish) {
  // Nothing is installed for them: Qt's German buttons would otherwise come
  // with English texts of ours.
  for (const char* name : {"C", "en_US", "en_GB", "fr_FR"})
    EXPECT_EQ(InstallTranslations(qApp, QLocale(QString::fromLatin1(name))), QString()) << name;
}

struct LogicText {
  const char* Name;
  QString Shown;
  const char* German;
};

TTransactionInfo Answered(TTransactionStatus status, uint8_t exception = 0) {
  TTransactionInfo info;
  info.ServerAddress = 247;
  info.Attempts = 10;
  info.Status = status;
  info.ExceptionCode = exception;
  return info;
}

// Made when the test runs: the translator is installed by then.
std::vector<LogicText> LogicTexts() {
  TFileCheck check;
  check.WrittenTwice = 1;
  return {
      {"message", MessageText(TMessageId::DeviceNotRespond), "Gerät antwortet nicht"},
      {"question", MessageText(TMessageId::CloseConnectionQuestion),
       "Vorgang läuft. Möchten Sie die Verbindung wirklich trennen?"},
      {"message_with_value", FormMessage(TMessageId::ExceptionCode).With(QStringLiteral("x")).Text, "Ausnahmecode : x"},
      {"status", StatusText(csConnected), "Verbunden"},
      {"step_result", StepResultCaption(TStepResult::Failed), "FEHLER"},
      {"details", TransactionDetails(QStringLiteral("/dev/ttyUSB0"), RequestText(nullptr, 0), Answered(tsNoReply), 10),
       "Port: /dev/ttyUSB0\nServeradresse: 247\nVersuche: 10 von 10\n"
       "Antwort: keine (keine Antwort innerhalb der Zeitgrenze)"},
      // The Qt-free layers' own words, translated where the windows show them.
      {"modbus_exception", FailedAnswerText(Answered(tsException, 2), 10), "Ausnahme 2 (UNZULÄSSIGE DATENADRESSE)"},
      {"reader_reason", ReaderRefusalText({-11, 3}, QStringLiteral("f.hex")),
       "Fehler -11 in Zeile 3 von f.hex (die Prüfsumme eines Datensatzes ist falsch, oder er enthält ein Zeichen, "
       "das keine Hexadezimalziffer ist)"},
      {"file_check", WrittenTwiceSentence(QStringLiteral("f.hex"), check),
       "1 Byte der Firmware-Datei f.hex ist mehrfach angegeben; der spätere Datensatz gilt."},
  };
}

TEST_F(GermanWindowsTest, LogicTextsReadInGerman) {
  for (const LogicText& t : LogicTexts()) EXPECT_EQ(t.Shown, QString::fromUtf8(t.German)) << t.Name;
}

TEST_F(GermanWindowsTest, ProfileProblemsReadInGermanWithTheFilesNamesAsTheyStand) {
  const std::vector<TProfileProblem> misspelt = ProfileTextProblems("[Supported devce]\n");
  ASSERT_EQ(misspelt.size(), 1u);
  EXPECT_EQ(ProfileSentence(ProfileProblemSentence(misspelt[0])),
            "Zeile 1: kein Abschnitt [Supported devce]; war [Supported device] gemeint?");
  // The command line's English is the same sentence's.
  EXPECT_EQ(DescribeProfileProblem(misspelt[0]),
            "line 1: no section [Supported devce]; did you mean [Supported device]?");
  // A name that looks like a placeholder is not filled again.
  const std::vector<TProfileProblem> odd = ProfileTextProblems("[%2 %1]\n");
  ASSERT_EQ(odd.size(), 1u);
  const QString shown = ProfileSentence(odd[0].Sentence);
  EXPECT_TRUE(shown.startsWith("kein Abschnitt [%2 %1]")) << shown.toStdString();
  EXPECT_TRUE(shown.contains(" und [")) << shown.toStdString();
}

TEST_F(GermanWindowsTest, RecordsKeepTheirEnglishWords) {
  // Unit logs and reports are read by programs, whatever the station's language.
  EXPECT_EQ(StepResultText(TStepResult::Failed), "FALSE");
  EXPECT_EQ(StepResultText(TStepResult::Passed), "OK");
}

TEST_F(GermanWindowsTest, MainWindowCaptionsAndMenus) {
  MainWindow window;
  auto text = [&](const char* name) {
    if (auto* menu = window.findChild<QMenu*>(QString::fromLatin1(name))) return menu->title();
    if (auto* action = window.findChild<QAction*>(QString::fromLatin1(name))) return action->text();
    if (auto* button = window.findChild<QAbstractButton*>(QString::fromLatin1(name))) return button->text();
    if (auto* label = window.findChild<QLabel*>(QString::fromLatin1(name))) return label->text();
    return QStringLiteral("(no control %1)").arg(QString::fromLatin1(name));
  };
  EXPECT_EQ(text("File1"), "&Datei");
  EXPECT_EQ(text("Open1"), "Ö&ffnen...");
  EXPECT_EQ(text("Quit1"), "&Beenden");
  EXPECT_EQ(text("About1"), "Ü&ber...");
  EXPECT_EQ(text("Button1"), "Verbinden");
  EXPECT_EQ(text("ButtonWrite"), "Schreiben");
  EXPECT_EQ(text("CaptionVendorName"), "Herstellername :");
  EXPECT_EQ(text("Label23"), "EEPROM prüfen :");
  EXPECT_EQ(window.findChild<QProgressBar*>("ProgressBar1")->accessibleName(), "Fortschritt Flash schreiben");
  // Shortcuts are the same keys in every language.
  EXPECT_EQ(window.findChild<QAction*>("Open1")->shortcut(), QKeySequence(QStringLiteral("Ctrl+O")));
  // A longer German caption grows to the left and stays whole.
  auto* caption = window.findChild<QLabel*>("Label21");
  EXPECT_GE(caption->width(), caption->fontMetrics().horizontalAdvance(caption->text()));
  // The result words fit their narrow labels.
  auto* result = window.findChild<QLabel*>("ResultFlashWrite");
  for (TStepResult r : {TStepResult::Skipped, TStepResult::Passed, TStepResult::Failed})
    EXPECT_LE(result->fontMetrics().horizontalAdvance(StepResultCaption(r)), result->width())
        << StepResultCaption(r).toStdString();
}

TEST_F(GermanWindowsTest, AboutAndPortSearchCaptions) {
  AboutDialog about;
  PortSearchDialog search;
  EXPECT_EQ(about.windowTitle(), "Über");
  EXPECT_EQ(search.windowTitle(), "Portsuche");
  EXPECT_EQ(search.findChild<QPushButton*>("Button2")->text(), "Abbrechen");
}

TEST_F(GermanWindowsTest, MessageBoxesHaveQtsGermanButtons) {
  MainWindow window;
  window.show();
  QtFormView view(&window);
  QString text;
  QStringList buttons;
  // Reads the open box, then answers No.
  QTimer look;
  look.setInterval(20);
  QObject::connect(&look, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    look.stop();
    text = box->text();
    for (QMessageBox::StandardButton b : {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel})
      if (QAbstractButton* button = box->button(b)) buttons << button->text().remove(QLatin1Char('&'));
    // "Show Details..." is Qt's too.
    for (QAbstractButton* button : box->buttons())
      if (box->buttonRole(button) == QMessageBox::ActionRole) buttons << button->text();
    box->button(QMessageBox::No)->click();
  });
  look.start();
  const TModalResult answer = view.MessageBox(FormMessage(TMessageId::CloseConnectionQuestion).WithDetails("x"),
                                              QString(), TMsgIcon::Question, mbYes | mbNo | mbCancel, mbNo);
  EXPECT_EQ(answer, TModalResult::mrNo);
  EXPECT_EQ(text, "Vorgang läuft. Möchten Sie die Verbindung wirklich trennen?");
  EXPECT_EQ(buttons, (QStringList{"Ja", "Nein", "Abbrechen", "Details einblenden..."}));
}

}  // namespace
