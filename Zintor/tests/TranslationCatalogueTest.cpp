// The catalogues against the sources. lupdate extracts every marked text of the folders whose
// texts reach localized(); each needs a finished translation in every catalogue that keeps
// the placeholders and line breaks of its key, and every catalogue entry must still be used.
// A Simplified Chinese literal left unmarked where the application writes its texts is one
// that no catalogue can reach.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

namespace {

// One message of a .ts file. Its source text is the key in the map and so is not repeated here. An
// empty type means the translation is finished, as lupdate puts "unfinished", "vanished" or
// "obsolete" there otherwise.
struct Entry {
    QString context;
    QString translation;
    QString type;
};

using Catalogue = QMap<QString, Entry>;

// The macro must expand to a string literal, since QStringLiteral works on nothing else. This
// constant stands before catalogueFolder because globals of one source file are initialised in
// order, and the folder is built from it.
const QString sourceRoot = QStringLiteral(PELLIX_SOURCE_ROOT);
const QString catalogueFolder = sourceRoot + QStringLiteral("/Zintor/translations");

// Folders are separated by spaces, so a folder name cannot contain one. Skipping empty parts keeps
// a doubled space from becoming an empty argument to lupdate.
QStringList textFolders()
{
    return QStringLiteral(PELLIX_TEXT_FOLDERS).split(u' ', Qt::SkipEmptyParts);
}

// Keyed by source text alone: when two contexts hold the same text, the later entry replaces the
// earlier. A file that cannot be opened fails the test without stopping it and gives an empty
// catalogue, with language left as the caller set it.
Catalogue readCatalogue(const QString& path, QString* language = nullptr)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot read " << path.toStdString();
        return {};
    }
    Catalogue catalogue;
    QXmlStreamReader xml(&file);
    QString context;
    QString source;
    Entry entry;
    // A syntax error also makes atEnd() true, so a damaged file ends the loop with what was read
    // so far, and the check after the loop reports it.
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement()) {
            continue;
        }
        if (xml.name() == u"TS" && language) {
            *language = xml.attributes().value(QLatin1String("language")).toString();
        } else if (xml.name() == u"name") {
            // The name stands at the head of its context and holds for the messages after it,
            // until the next name.
            context = xml.readElementText();
        } else if (xml.name() == u"message") {
            source.clear();
            // Starts afresh, so a message without a type or text does not inherit those of the one
            // before.
            entry = {context, {}, {}};
        } else if (xml.name() == u"source") {
            source = xml.readElementText();
        } else if (xml.name() == u"translation") {
            // Attributes are read first, because readElementText() moves the reader on to the end
            // tag, where they are gone. A child element inside the translation, as plural forms
            // have, is an error to readElementText().
            entry.type = xml.attributes().value(QLatin1String("type")).toString();
            entry.translation = xml.readElementText();
            // The translation completes the entry, which relies on the source standing before it
            // in the message.
            catalogue.insert(source, entry);
        }
    }
    EXPECT_FALSE(xml.hasError()) << path.toStdString() << ": " << xml.errorString().toStdString();
    return catalogue;
}

// What lupdate finds in the sources today.
Catalogue extractMarkedTexts()
{
    // The folder is deleted on return, so the extracted file has to be read before that. Being new
    // each time, it gives lupdate no earlier entries to merge with.
    QTemporaryDir folder;
    const QString extracted = folder.filePath(QStringLiteral("extracted.ts"));
    QProcess lupdate;
    // Relative folder names are resolved against the source root, wherever the test itself was
    // started.
    lupdate.setWorkingDirectory(sourceRoot);
    lupdate.start(QStringLiteral(PELLIX_LUPDATE),
                  QStringList{QStringLiteral("-silent"), QStringLiteral("-locations"), QStringLiteral("none")} +
                      textFolders() + QStringList{QStringLiteral("-ts"), extracted});
    // The process is ended before returning, because the QProcess and the folder it writes to are
    // both destroyed there.
    if (!lupdate.waitForFinished(120000)) {
        lupdate.kill();
        lupdate.waitForFinished(5000);
        ADD_FAILURE() << "lupdate did not end within 120 s";
        return {};
    }
    EXPECT_EQ(lupdate.exitCode(), 0) << lupdate.readAllStandardError().toStdString();
    return readCatalogue(extracted);
}

// Bare file names sorted by name, so that they can be compared with a fixed list: "Pellix_en.ts"
// comes before "Pellix_zh_Hant.ts".
QStringList catalogueFiles()
{
    return QDir(catalogueFolder).entryList({QStringLiteral("Pellix_*.ts")}, QDir::Files, QDir::Name);
}

int count(const QString& text, const QString& part)
{
    return int(text.count(part));
}

// Problems of one catalogue against the marked texts, one line each.
QStringList problems(const Catalogue& marked, const Catalogue& catalogue)
{
    QStringList found;
    // Just the keys of the marked texts are used, never their entries. A QMap runs in key order,
    // so the lines come out in the same order on each run, with the unused entries last.
    for (auto text = marked.begin(); text != marked.end(); ++text) {
        const auto entry = catalogue.constFind(text.key());
        if (entry == catalogue.constEnd()) {
            found << QStringLiteral("missing: ") + text.key();
        } else if (!entry->type.isEmpty() || entry->translation.isEmpty()) {
            found << QStringLiteral("unfinished: ") + text.key();
        } else {
            // Compares the number of occurrences, not their positions, so a translation may
            // reorder its sentence. A key with one %@ translated as "done" counts 1 against 0 and
            // is reported. A text that differs in both parts gives two lines.
            for (const QString& part : {QStringLiteral("%@"), QStringLiteral("\n")}) {
                if (count(entry->translation, part) != count(text.key(), part)) {
                    found << QStringLiteral("placeholders or line breaks differ: ") + text.key();
                }
            }
        }
    }
    // The opposite direction: a key that was reworded in the sources shows up here under its old
    // wording and above as missing under its new one.
    for (auto entry = catalogue.begin(); entry != catalogue.end(); ++entry) {
        if (!marked.contains(entry.key())) {
            found << QStringLiteral("unused: ") + entry.key();
        }
    }
    return found;
}

}  // namespace

TEST(TranslationCatalogues, HoldAFinishedTranslationOfEveryMarkedTextAndNothingElse)
{
    const Catalogue marked = extractMarkedTexts();
    // Stops here, since with nothing marked the comparison would report each catalogue entry as
    // unused and bury the real cause.
    ASSERT_FALSE(marked.isEmpty()) << "lupdate found no marked text in " << textFolders().join(u' ').toStdString();
    for (const Entry& entry : marked) {
        EXPECT_EQ(entry.context, QStringLiteral("Localizable")) << "one translation context for every text";
    }
    // A fixed list, so that a misplaced folder cannot pass by giving the loop nothing to check. A
    // new catalogue has to be added here as well.
    ASSERT_EQ(catalogueFiles(), (QStringList{QStringLiteral("Pellix_en.ts"), QStringLiteral("Pellix_zh_Hant.ts")}));
    for (const QString& file : catalogueFiles()) {
        const QStringList found = problems(marked, readCatalogue(catalogueFolder + u'/' + file));
        EXPECT_TRUE(found.isEmpty()) << file.toStdString() << ":\n" << found.join(u'\n').toStdString();
    }
}

// The completeness check itself: one entry taken away, one left unfinished, one key that no
// code marks, and a translation that lost its placeholder are all seen.
TEST(TranslationCatalogues, TheCheckSeesEachKindOfDrift)
{
    // The entries stay empty because problems() looks at the keys of the marked texts alone.
    const Catalogue marked{{QStringLiteral("仅保存在本机"), {}}, {QStringLiteral("iCloud 保存失败：%@"), {}}};
    const Entry done{QStringLiteral("Localizable"), QStringLiteral("done"), {}};
    const Entry withPlaceholder{QStringLiteral("Localizable"), QStringLiteral("failed: %@"), {}};
    // The drifting cases each depart from the complete one in a single entry. The expected text is
    // the whole joined result, so an additional problem fails the case too.
    const struct {
        const char* name;
        Catalogue catalogue;
        QString expected;
    } cases[] = {
        {"complete",
         {{QStringLiteral("仅保存在本机"), done}, {QStringLiteral("iCloud 保存失败：%@"), withPlaceholder}},
         {}},
        {"an entry removed", {{QStringLiteral("iCloud 保存失败：%@"), withPlaceholder}}, "missing: 仅保存在本机"},
        {"an entry unfinished",
         {{QStringLiteral("仅保存在本机"), {QStringLiteral("Localizable"), {}, QStringLiteral("unfinished")}},
          {QStringLiteral("iCloud 保存失败：%@"), withPlaceholder}},
         "unfinished: 仅保存在本机"},
        {"an entry unused",
         {{QStringLiteral("仅保存在本机"), done},
          {QStringLiteral("iCloud 保存失败：%@"), withPlaceholder},
          {QStringLiteral("已同步到 iCloud"), done}},
         "unused: 已同步到 iCloud"},
        {"a placeholder lost",
         {{QStringLiteral("仅保存在本机"), done}, {QStringLiteral("iCloud 保存失败：%@"), done}},
         "placeholders or line breaks differ: iCloud 保存失败：%@"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(problems(marked, c.catalogue).join(u'\n'), c.expected) << c.name;
    }
}

TEST(TranslationCatalogues, EveryChineseLiteralOfTheApplicationAndSwitcherIsMarked)
{
    // Comments first, then each literal with what stands before it on its line.
    const QRegularExpression comment(QStringLiteral(R"re(//[^\n]*|/\*.*?\*/)re"),
                                     QRegularExpression::DotMatchesEverythingOption);
    // Group 1 is the marker, if present, and group 2 the text between the quotes. A marked literal
    // matches from the macro name on, which takes in the "Localizable" argument as well; u"中"
    // leaves group 1 empty. The \\. branch keeps an escaped quote from ending the literal. The raw
    // string needs its own delimiter because the pattern contains )".
    const QRegularExpression literal(
        QStringLiteral(R"re((QT_TRANSLATE_NOOP\("Localizable", )?[uUL8]*"((?:[^"\\\n]|\\.)*)")re"));
    // The block of common Chinese characters. Full-width punctuation such as ： lies outside it and
    // does not count by itself.
    const QRegularExpression chinese(QStringLiteral("[\\x{4e00}-\\x{9fff}]"));
    QStringList unmarked;
    for (const QString& folder : {QStringLiteral("core/src"), QStringLiteral("Zintor/src")}) {
        QDirIterator files(sourceRoot + u'/' + folder, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
            // Without this, a Chinese word quoted in a comment would be reported as a literal. The
            // dot option lets a block comment span lines, and the lazy match ends it at its first
            // closing sign.
            const QString code = QString::fromUtf8(file.readAll()).replace(comment, QString());
            for (auto match = literal.globalMatch(code); match.hasNext();) {
                const QRegularExpressionMatch found = match.next();
                if (found.captured(1).isEmpty() && found.captured(2).contains(chinese)) {
                    unmarked << QDir(sourceRoot).relativeFilePath(file.fileName()) + QStringLiteral(": ") +
                                    found.captured(2);
                }
            }
        }
    }
    EXPECT_TRUE(unmarked.isEmpty()) << unmarked.join(u'\n').toStdString();
}

// The bundle speaks the keys' language and one language per catalogue, and carries each
// catalogue compiled; the updater reads these declared localisations.
TEST(TranslationCatalogues, TheBundleDeclaresExactlyTheLanguagesItShips)
{
    QFile info(QStringLiteral(PELLIX_BUNDLE) + QStringLiteral("/Info.json"));
    ASSERT_TRUE(info.open(QIODevice::ReadOnly));
    // Malformed JSON or an absent key gives an empty array rather than an error; the check that
    // codes is not empty catches both.
    const QJsonArray declared =
        QJsonDocument::fromJson(info.readAll()).object().value(u"CFBundleLocalizations").toArray();
    // The keys themselves are Simplified Chinese, so that language is declared without having a
    // catalogue.
    QStringList expected{QStringLiteral("zh-Hans")};
    for (const QString& file : catalogueFiles()) {
        QString language;
        readCatalogue(catalogueFolder + u'/' + file, &language);
        // The language inside the file must agree with its name: zh_Hant belongs in
        // Pellix_zh_Hant.ts.
        EXPECT_EQ(file, QStringLiteral("Pellix_") + language + QStringLiteral(".ts"));
        // The bundle writes its codes with a hyphen, so zh_Hant becomes zh-Hant. replace() changes
        // the string in place, hence the copy.
        expected << QString(language).replace(u'_', u'-');
        EXPECT_TRUE(QFile::exists(QStringLiteral(PELLIX_BUNDLE) + QStringLiteral("/share/translations/") +
                                  QFileInfo(file).completeBaseName() + QStringLiteral(".qm")))
            << file.toStdString() << " is not compiled into the bundle";
    }
    QStringList codes;
    for (const QJsonValue& code : declared) {
        codes << code.toString();
    }
    // English first: a user of any other language reads English in the updater too.
    ASSERT_FALSE(codes.isEmpty());
    EXPECT_EQ(codes.first(), QStringLiteral("en"));
    // Sorted after the check of the first code, since beyond that the order does not matter. A
    // code declared twice still fails the comparison.
    codes.sort();
    expected.sort();
    EXPECT_EQ(codes, expected);
}
