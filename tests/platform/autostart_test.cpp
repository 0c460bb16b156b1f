/*
 * Drives AutostartList against a temporary folder and compares what it reports with what is on
 * disk. Tests put raw bytes in place through WriteEntry or look at them through ReadEntry, while
 * RegisteredCommand, Register and Remove are the calls being judged. A table of entry texts pins
 * down which files count as registered and which path they yield. The tests after it cover
 * writing, reading back, replacing and removing, and the names, paths and folder states that must
 * be refused.
 */
#include "platform/autostart.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cctype>
#include <string>

#include "qt_printers.h"

namespace korvalen {
namespace {

const QString kName = QStringLiteral("Korvalen");

class AutostartTest : public ::testing::Test {
 protected:
  // The expected location is spelled out here rather than asked from the list, so a change of
  // folder or file name in AutostartList makes these tests fail.
  QString Folder() const { return home_.path() + QStringLiteral("/autostart"); }
  QString EntryFile() const { return Folder() + QStringLiteral("/Korvalen.desktop"); }

  // Opening with WriteOnly truncates, so a second call in the same test replaces the earlier
  // entry. A failed ASSERT leaves only this helper: the failure is recorded, but the calling test
  // runs on.
  void WriteEntry(const QByteArray& bytes) {
    ASSERT_TRUE(QDir().mkpath(Folder()));
    QFile file(EntryFile());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
  }

  // A missing file and an empty one both give an empty array, so a check that some text is absent
  // proves little unless the entry is also shown to exist.
  QByteArray ReadEntry() const {
    QFile file(EntryFile());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  // Must stay declared before list_: members are built in this order, and list_ takes its path
  // from home_. Destruction runs in reverse, so the folder outlives the list.
  QTemporaryDir home_;
  AutostartList list_{home_.path()};
};

struct EntryCase {
  const char* what;
  QByteArray text;
  // The decoded path the entry must yield, or nullopt when the entry has to count as not
  // registered.
  std::optional<QString> command;
};

// GoogleTest finds this by argument-dependent lookup and prints the label instead of the raw bytes
// of the struct.
void PrintTo(const EntryCase& c, std::ostream* os) { *os << c.what; }

// "quoted path with blanks" -> "quoted_path_with_blanks"
std::string CaseName(const ::testing::TestParamInfo<EntryCase>& info) {
  std::string name;
  // Test names may hold only ASCII letters, digits and underscores. Labels that differ only in
  // punctuation would end up as the same name, which GoogleTest rejects. The cast is needed
  // because isalnum is undefined for negative char values.
  for (const char* p = info.param.what; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return name;
}

class AutostartEntryTest : public AutostartTest, public ::testing::WithParamInterface<EntryCase> {};

TEST_P(AutostartEntryTest, ReadsTheSingleProgramPathOrNothing) {
  WriteEntry(GetParam().text);
  EXPECT_EQ(list_.RegisteredCommand(kName), GetParam().command) << GetParam().what;
}

const QString kK = QStringLiteral("/opt/korvalen/korvalen");
// Ends with a newline and leaves the group open, so whatever a case appends becomes further lines
// of [Desktop Entry].
const QByteArray kHead = "[Desktop Entry]\nType=Application\nName=Korvalen\n";

// Escapes pass through several layers. In the backslash and dollar case the C++ literal puts
// "/opt/a\\\\b\\$c" into the file; undoing the string escapes gives "/opt/a\\b\$c", and undoing
// the quoting gives /opt/a\b$c. The order matters for \s too: it turns into a blank before the
// words are split, so an unquoted My\sApps is two words and is refused. A doubled percent stands
// for one, while a single one starts a field code and voids the entry.
INSTANTIATE_TEST_SUITE_P(
    Entries, AutostartEntryTest,
    ::testing::Values(
        EntryCase{"plain", kHead + "Exec=/opt/korvalen/korvalen\n", kK},
        EntryCase{"blanks around equals and trailing, no final newline", kHead + "Exec = /opt/korvalen/korvalen  ", kK},
        EntryCase{"comments, blank lines and CR LF",
                  "# made by hand\r\n\r\n[Desktop Entry]\r\n# note\r\nExec=/opt/korvalen/korvalen\r\n", kK},
        EntryCase{"Hidden false counts", kHead + "Hidden=false\nExec=/opt/korvalen/korvalen\n", kK},
        EntryCase{"other groups are ignored",
                  kHead + "Exec=/opt/korvalen/korvalen\n[Desktop Action x]\nExec=/bin/other\n", kK},
        EntryCase{"quoted path with blanks", kHead + "Exec=\"/opt/My Apps/korvalen\"\n",
                  QStringLiteral("/opt/My Apps/korvalen")},
        EntryCase{"escaped percent", kHead + "Exec=/opt/100%%/korvalen\n", QStringLiteral("/opt/100%/korvalen")},
        EntryCase{"quoted backslash and dollar", kHead + "Exec=\"/opt/a\\\\\\\\b\\\\$c\"\n",
                  QStringLiteral("/opt/a\\b$c")},
        EntryCase{"UTF-8 path", kHead + QStringLiteral("Exec=/opt/Корвален/korvalen\n").toUtf8(),
                  QStringLiteral("/opt/Корвален/korvalen")},
        EntryCase{"Hidden true", kHead + "Hidden=true\nExec=/opt/korvalen/korvalen\n", std::nullopt},
        EntryCase{"GNOME switch on", kHead + "X-GNOME-Autostart-enabled=true\nExec=/opt/korvalen/korvalen\n", kK},
        EntryCase{"GNOME switch off", kHead + "X-GNOME-Autostart-enabled=false\nExec=/opt/korvalen/korvalen\n",
                  std::nullopt},
        EntryCase{"GNOME switch off with blanks",
                  kHead + "X-GNOME-Autostart-enabled = false \nExec=/opt/korvalen/korvalen\n", std::nullopt},
        EntryCase{"Hidden not a boolean", kHead + "Hidden=yes\nExec=/opt/korvalen/korvalen\n", std::nullopt},
        EntryCase{"no group", "Exec=/opt/korvalen/korvalen\n", std::nullopt},
        EntryCase{"wrong group", "[Desktop Action]\nExec=/opt/korvalen/korvalen\n", std::nullopt},
        EntryCase{"no Exec", kHead, std::nullopt}, EntryCase{"empty Exec", kHead + "Exec=\n", std::nullopt},
        EntryCase{"only a localised Exec", kHead + "Exec[de]=/opt/korvalen/korvalen\n", std::nullopt},
        EntryCase{"two Exec keys", kHead + "Exec=/opt/korvalen/korvalen\nExec=/bin/other\n", std::nullopt},
        EntryCase{"line that is no key", kHead + "Exec=/opt/korvalen/korvalen\njunk\n", std::nullopt},
        EntryCase{"unterminated group header", "[Desktop Entry\nExec=/opt/korvalen/korvalen\n", std::nullopt},
        EntryCase{"group given twice", kHead + "Exec=/opt/korvalen/korvalen\n[Desktop Entry]\nTerminal=false\n",
                  std::nullopt},
        EntryCase{"an argument", kHead + "Exec=/opt/korvalen/korvalen --start\n", std::nullopt},
        EntryCase{"a field code", kHead + "Exec=/opt/korvalen/korvalen %u\n", std::nullopt},
        EntryCase{"a field code in the path", kHead + "Exec=/opt/k%uvalen\n", std::nullopt},
        EntryCase{"an unexpanded variable", kHead + "Exec=$HOME/bin/korvalen\n", std::nullopt},
        EntryCase{"unquoted blank through an escape", kHead + "Exec=/opt/My\\sApps/korvalen\n", std::nullopt},
        EntryCase{"unterminated quote", kHead + "Exec=\"/opt/korvalen/korvalen\n", std::nullopt},
        EntryCase{"text glued to a quote", kHead + "Exec=\"/opt/My Apps\"/korvalen\n", std::nullopt},
        EntryCase{"unescaped dollar in quotes", kHead + "Exec=\"/opt/$X/korvalen\"\n", std::nullopt},
        EntryCase{"unescaped backquote in quotes", kHead + "Exec=\"/opt/`x`/korvalen\"\n", std::nullopt},
        EntryCase{"unknown string escape", kHead + "Exec=/opt/\\q\n", std::nullopt},
        EntryCase{"shell syntax", kHead + "Exec=/opt/korvalen/korvalen;reboot\n", std::nullopt},
        EntryCase{"invalid UTF-8", kHead + "Exec=/opt/\xff\xfe/korvalen\n", std::nullopt}),
    CaseName);

TEST_F(AutostartTest, AbsentOrUnreadableEntryIsNotRegistered) {
  // First case: neither the folder nor the file exists yet.
  EXPECT_EQ(list_.RegisteredCommand(kName), std::nullopt);
  ASSERT_TRUE(QDir().mkpath(EntryFile()));  // a folder cannot be read as an entry
  EXPECT_EQ(list_.RegisteredCommand(kName), std::nullopt);
}

TEST_F(AutostartTest, RegisterWritesAFreshEntryCreatingTheFolder) {
  ASSERT_TRUE(list_.Register(kName, kK));
  // Compares every byte, so the order of the keys and the single final newline are part of what
  // Register promises.
  EXPECT_EQ(ReadEntry(), QByteArray("[Desktop Entry]\nType=Application\nName=Korvalen\nExec=/opt/korvalen/korvalen\n"));
  EXPECT_EQ(list_.RegisteredCommand(kName), kK);
  // Written whole and renamed into place: nothing else is left in the folder.
  EXPECT_EQ(QDir(Folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{QStringLiteral("Korvalen.desktop")});
}

TEST_F(AutostartTest, RegisterQuotesAPathWithBlanks) {
  ASSERT_TRUE(list_.Register(kName, QStringLiteral("/opt/My Apps/korvalen")));
  // The leading newline ties the match to the start of a line, and the closing quote and newline
  // show that nothing follows the path.
  EXPECT_TRUE(ReadEntry().contains("\nExec=\"/opt/My Apps/korvalen\"\n"));
}

TEST_F(AutostartTest, AwkwardPathsRoundTrip) {
  const QString paths[] = {
      QStringLiteral("/opt/My Apps/korvalen"),
      QStringLiteral("/opt/it's \"quoted\"/korvalen"),
      QStringLiteral("/opt/$HOME/`x`/korvalen"),
      QStringLiteral("/opt/back\\slash/korvalen"),
      QStringLiteral("/opt/100%/%u/korvalen"),
      QStringLiteral("/opt/a;b|c&d<e>f~g*h?i#j(k)/korvalen"),
      QStringLiteral("/opt/tab\there/new\nline/korvalen"),
      QStringLiteral(" /leading blank"),
      QStringLiteral("/opt/Корвален/korvalen"),
      QStringLiteral("korvalen"),
  };
  // All rounds use the same name, so each Register overwrites the entry of the round before. If a
  // write were lost, the previous path would come back and the comparison would fail.
  for (const QString& path : paths) {
    ASSERT_TRUE(list_.Register(kName, path)) << path.toStdString();
    EXPECT_EQ(list_.RegisteredCommand(kName), path);
  }
}

TEST_F(AutostartTest, RegisterReplacesAnyOtherEntry) {
  // Both entries are switched off, each by a different key. Changing only their Exec line would
  // leave them off, so Register has to drop the old content as a whole.
  const QByteArray switchedOff[] = {
      kHead + "Hidden=true\nExec=/usr/bin/other --flag\nX-Extra=1\n",
      kHead + "X-GNOME-Autostart-enabled=false\nExec=/opt/korvalen/korvalen\n",
  };
  for (const QByteArray& entry : switchedOff) {
    WriteEntry(entry);
    ASSERT_TRUE(list_.Register(kName, kK));
    EXPECT_EQ(list_.RegisteredCommand(kName), kK);
    EXPECT_FALSE(ReadEntry().contains("Hidden"));
    EXPECT_FALSE(ReadEntry().contains("X-GNOME-Autostart-enabled"));
  }
}

TEST_F(AutostartTest, RegisterRefusesWhatItCannotWrite) {
  // Checked before the folder is blocked, so this refusal can only come from the empty command.
  EXPECT_FALSE(list_.Register(kName, QString()));
  QFile blocker(Folder());  // a file where the folder belongs
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  EXPECT_FALSE(list_.Register(kName, kK));
}

// A refused name gives false even from Remove, unlike a valid name without an entry, for which
// Remove returns true.
TEST_F(AutostartTest, NamesThatAreNoFileNameAreRefused) {
  for (const QString& name :
       {QString(), QStringLiteral("."), QStringLiteral(".."), QStringLiteral("../escape"), QStringLiteral("a/b")}) {
    EXPECT_FALSE(list_.Register(name, kK)) << name.toStdString();
    EXPECT_EQ(list_.RegisteredCommand(name), std::nullopt);
    EXPECT_FALSE(list_.Remove(name));
  }
  // Where "../escape" would land if it were simply joined to the autostart folder: one level up,
  // next to it.
  EXPECT_FALSE(QFile::exists(home_.path() + QStringLiteral("/escape.desktop")));
  // The refusal has to come before the folder is created, not after.
  EXPECT_FALSE(QDir(Folder()).exists());
}

// The result of Remove tells whether the entry is gone afterwards, not whether this call deleted
// something.
TEST_F(AutostartTest, RemoveDeletesTheEntryAndAbsenceIsNoError) {
  EXPECT_TRUE(list_.Remove(kName));  // neither folder nor entry yet
  ASSERT_TRUE(list_.Register(kName, kK));
  EXPECT_TRUE(list_.Remove(kName));
  EXPECT_FALSE(QFile::exists(EntryFile()));
  EXPECT_EQ(list_.RegisteredCommand(kName), std::nullopt);
  EXPECT_TRUE(list_.Remove(kName));
}

TEST_F(AutostartTest, RemoveReportsAnEntryItCouldNotDelete) {
  // The entry's path is made a folder with another folder inside, so neither deleting a file nor
  // removing an empty folder can succeed.
  ASSERT_TRUE(QDir().mkpath(EntryFile() + QStringLiteral("/inside")));
  EXPECT_FALSE(list_.Remove(kName));
}

}  // namespace
}  // namespace korvalen
