/*
 * Exercises how a manifest gets from JSON bytes to a struct and back, and how release notes are
 * picked for a reader's languages. The decoding tests start from the fixture's valid JSON, alter a
 * field or two and compare the decoded result, or expect an OrvelUpdateManifestDecodingError. The
 * notes tests skip JSON and set the struct's optional fields directly. Together they fix a
 * boundary: decoding judges types and form, while a well-formed but unacceptable value, such as a
 * negative build, passes through for the policy to refuse.
 */
#include <OrvelAppUpdater/OrvelUpdateManifest.h>

#include "ManifestFixture.h"

#include "UpdaterLanguageScope.h"

#include <gtest/gtest.h>

using namespace OrvelAppUpdater;

namespace {

// Inserting under an existing key replaces its value, so the document differs from the valid one
// in that key alone and a failure can be pinned on it.
QByteArray withValue(const char* key, const QJsonValue& value)
{
    QJsonObject object = validManifestJson();
    object.insert(QString::fromLatin1(key), value);
    return jsonBytes(object);
}

QByteArray withoutKey(const char* key)
{
    QJsonObject object = validManifestJson();
    object.remove(QString::fromLatin1(key));
    return jsonBytes(object);
}

// The expected struct is written out by hand rather than taken from the fixture, so a field the
// decoder drops shows up as a difference. The round trips then cover both a manifest with notes
// and one without.
TEST(OrvelUpdateManifest, DecodesEveryField)
{
    QJsonObject object = validManifestJson();
    object.insert("releaseNotes", "Fixes");
    object.insert("releaseNotesByLocale", QJsonObject{{"zh-Hans", "修复"}});
    const OrvelUpdateManifest manifest = OrvelUpdateManifest::decode(jsonBytes(object));
    const OrvelUpdateManifest expected{1,
                                       "pellix",
                                       "1.4",
                                       27,
                                       "https://download.pellix.example/Pellix-1.4.zip",
                                       "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08",
                                       QStringLiteral("Fixes"),
                                       QMap<QString, QString>{{"zh-Hans", QStringLiteral("修复")}}};
    EXPECT_EQ(manifest, expected);
    EXPECT_EQ(OrvelUpdateManifest::decode(manifest.encode()), manifest);
    EXPECT_EQ(OrvelUpdateManifest::decode(validManifest().encode()), validManifest()) << "absent fields stay absent";
}

TEST(OrvelUpdateManifest, IntegersMustBeWholeAndWithin64Bits)
{
    EXPECT_EQ(OrvelUpdateManifest::decode(withValue("build", 42.0)).build, 42);
    // Raw text carries the largest qint64 digit for digit; a double would round it up to 2^63, one
    // past the limit. The empty sha256 decodes too, because the digest's form is not the decoder's
    // concern.
    EXPECT_EQ(OrvelUpdateManifest::decode(R"({"schemaVersion":1,"product":"p","version":"v",
        "build":9223372036854775807,"downloadURL":"https://a/","sha256":""})")
                  .build,
              std::numeric_limits<qint64>::max());
    EXPECT_EQ(OrvelUpdateManifest::decode(withValue("build", -3)).build, -3)
        << "the policy, not the decoder, refuses it";
}

TEST(OrvelUpdateManifest, MismatchedDocumentsFailToDecode)
{
    // The two oversized builds fail differently: 9223372036854775808.0 is exactly 2^63, a valid
    // double one above the qint64 maximum, whereas 1e400 exceeds even the range of a double and so
    // has to be given as raw text.
    const std::pair<const char*, QByteArray> cases[] = {
        {"build as text", withValue("build", "42")},
        {"fractional build", withValue("build", 42.5)},
        {"build beyond 64 bits", withValue("build", 9223372036854775808.0)},
        {"build too large",
         R"({"schemaVersion":1,"product":"p","version":"v","build":1e400,"downloadURL":"https://a/","sha256":""})"},
        {"boolean schema", withValue("schemaVersion", true)},
        {"null required key", withValue("product", QJsonValue::Null)},
        {"numeric version", withValue("version", 1.4)},
        {"missing sha256", withoutKey("sha256")},
        {"missing build", withoutKey("build")},
        {"download address not a URL", withValue("downloadURL", "https://exa mple.com/x")},
        {"empty download address", withValue("downloadURL", "")},
        {"notes not text", withValue("releaseNotes", 3)},
        {"localised notes not text", withValue("releaseNotesByLocale", QJsonObject{{"en", 1}})},
        {"localised notes null entry", withValue("releaseNotesByLocale", QJsonObject{{"en", QJsonValue::Null}})},
        {"localised notes a list", withValue("releaseNotesByLocale", QJsonArray{"en"})},
        {"not JSON", "{\"schemaVersion\": 1,"},
        {"not an object", "[1]"},
        {"empty", ""},
    };
    for (const auto& [name, json] : cases) {
        EXPECT_THROW(OrvelUpdateManifest::decode(json), OrvelUpdateManifestDecodingError) << name;
    }
    // The table already demands that this input throws, so this block looks only at the message,
    // which has to name the offending key in quotes.
    try {
        OrvelUpdateManifest::decode(withValue("build", "42"));
    } catch (const OrvelUpdateManifestDecodingError& error) {
        EXPECT_TRUE(error.description().contains(QStringLiteral("\"build\""))) << error.what();
    }
}

// Null counts as absence only for the optional notes; for a required key such as product it is a
// decoding error, as the table of mismatched documents shows.
TEST(OrvelUpdateManifest, UnknownKeysAreIgnoredAndNullIsAbsence)
{
    QJsonObject object = validManifestJson();
    object.insert("signature", QJsonObject{{"nested", QJsonArray{1, 2}}});
    object.insert("releaseNotes", QJsonValue::Null);
    object.insert("releaseNotesByLocale", QJsonValue::Null);
    EXPECT_EQ(OrvelUpdateManifest::decode(jsonBytes(object)), validManifest());
}

// The lookup tries the reader's language, then "en", then the default notes, skipping blank
// entries. With {"zh-CN"} the zh-Hans entry " \n\t" is blank, so "E" is returned. Blankness covers
// Unicode spaces such as U+3000, yet a chosen text comes back untrimmed.
TEST(OrvelUpdateManifest, ReleaseNotesFallBackFromLanguageToEnglishToDefault)
{
    using Notes = QMap<QString, QString>;
    struct Case {
        const char* name;
        // No value means the manifest has no localised notes at all, which is distinct from an
        // empty map; both lead to the default notes.
        std::optional<Notes> byLocale;
        std::optional<QString> notes;
        QStringList languages;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {"own language", Notes{{"en", "E"}, {"zh-Hans", "S"}, {"zh-Hant", "T"}}, "D", {"zh-TW"}, "T"},
        {"blank entry gives English", Notes{{"en", "E"}, {"zh-Hans", " \n\t"}}, "D", {"zh-CN"}, "E"},
        {"untrimmed as stored", Notes{{"zh-Hans", "\n S \n"}}, std::nullopt, {"zh"}, "\n S \n"},
        {"blank English gives default", Notes{{"en", "\u3000"}, {"zh-Hans", ""}}, "D", {"zh"}, "D"},
        {"empty object gives default", Notes{}, "D", {"en"}, "D"},
        {"nothing left", Notes{{"zh-Hans", " "}}, std::nullopt, {"zh"}, std::nullopt},
        {"keys match exactly", Notes{{"zh-hans", "s"}, {"zh_Hans", "s"}}, "D", {"zh"}, "D"},
        {"default notes not tested for blankness", std::nullopt, " ", {"en"}, " "},
        {"other languages read English", Notes{{"en", "E"}}, "D", {"fr", "de"}, "E"},
    };
    for (const Case& c : cases) {
        OrvelUpdateManifest manifest = validManifest();
        manifest.releaseNotesByLocale = c.byLocale;
        manifest.releaseNotes = c.notes;
        EXPECT_EQ(manifest.localizedReleaseNotes(c.languages), c.expected) << c.name;
    }
}

TEST(OrvelUpdateManifest, ReleaseNotesWithoutLanguagesFollowTheUpdaterLanguage)
{
    OrvelUpdateManifest manifest = validManifest();
    manifest.releaseNotesByLocale = QMap<QString, QString>{{"en", "E"}, {"zh-Hant", "T"}};
    // A named local keeps the scope alive until the end of the test, so it still holds when the
    // notes are looked up. The zh_HK locale has to resolve to the zh-Hant entry.
    UpdaterLanguageScope scope(UpdaterLanguageScope::allLocalizations(), "zh_HK.UTF-8");
    EXPECT_EQ(manifest.localizedReleaseNotes(), QStringLiteral("T"));
}

}  // namespace
