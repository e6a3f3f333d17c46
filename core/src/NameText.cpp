/*
 * Derives shortcut characters from names and puts names in order, with short paths for ASCII text
 * in shortcutOf and upperCased. For other names shortcutOf transliterates to Latin, strips
 * accents, folds and upper-cases, then takes the first cluster that is a lone ASCII letter or
 * digit. compareNames asks a collator that ignores case, then one that sees it, and ends with byte
 * order. Both draw their ICU objects from a thread-local ThreadTools and accept null for those
 * that could not be made, at the price of a simpler or empty result.
 */
#include "NameText.h"

#include <unicode/brkiter.h>
#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/translit.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace ZintorCore::nameText {
namespace {

bool isAscii(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool isAsciiAlphanumeric(char32_t c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

char asciiUpper(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

icu::StringPiece piece(std::string_view text)
{
    return icu::StringPiece(text.data(), static_cast<int32_t>(text.size()));
}

// The POSIX locale's collation is byte order; a user without a configured locale still
// expects dictionary order.
icu::Locale collationLocale()
{
    const icu::Locale& locale = icu::Locale::getDefault();
    if (std::strcmp(locale.getName(), "en_US_POSIX") == 0)
        return icu::Locale::getRoot();
    return locale;
}

// Returns null on failure, which compareNames answers with byte order. Numeric collation puts
// "item2" before "item10", since 2 is less than 10.
std::unique_ptr<icu::Collator> makeCollator(const icu::Locale& locale, icu::Collator::ECollationStrength strength)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(locale, status));
    if (U_FAILURE(status) || !collator)
        return nullptr;
    collator->setStrength(strength);
    collator->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
    return U_SUCCESS(status) ? std::move(collator) : nullptr;
}

// A break iterator carries its text and position, so one instance must not serve two threads at
// once; tools() gives each thread its own set. The constructor resets status before each creation
// because ICU functions return at once when handed an earlier failure.
class ThreadTools {
public:
    ThreadTools()
    {
        UErrorCode status = U_ZERO_ERROR;
        toLatin_.reset(icu::Transliterator::createInstance("Any-Latin", UTRANS_FORWARD, status));
        if (U_FAILURE(status))
            toLatin_.reset();
        status = U_ZERO_ERROR;
        characters_.reset(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status))
            characters_.reset();
        status = U_ZERO_ERROR;
        nfd_ = icu::Normalizer2::getNFDInstance(status);
        status = U_ZERO_ERROR;
        nfc_ = icu::Normalizer2::getNFCInstance(status);
    }

    const icu::Transliterator* toLatin() const { return toLatin_.get(); }
    icu::BreakIterator* characters() const { return characters_.get(); }
    const icu::Normalizer2* nfd() const { return nfd_; }
    const icu::Normalizer2* nfc() const { return nfc_; }

    // Rebuilt only when the process's default locale changed since the last call.
    const icu::Collator* collator(bool tertiary)
    {
        // Both strengths are replaced together, so a pointer returned earlier dangles after a
        // locale change and must not be kept across calls.
        const char* current = icu::Locale::getDefault().getName();
        if (collatorLocale_ != current) {
            collatorLocale_ = current;
            const icu::Locale locale = collationLocale();
            secondary_ = makeCollator(locale, icu::Collator::SECONDARY);
            tertiary_ = makeCollator(locale, icu::Collator::TERTIARY);
        }
        return tertiary ? tertiary_.get() : secondary_.get();
    }

private:
    std::unique_ptr<icu::Transliterator> toLatin_;
    std::unique_ptr<icu::BreakIterator> characters_;
    // The normalizers belong to ICU, unlike the objects held by unique_ptr, and must not be
    // deleted.
    const icu::Normalizer2* nfd_ = nullptr;
    const icu::Normalizer2* nfc_ = nullptr;
    std::string collatorLocale_;
    std::unique_ptr<icu::Collator> secondary_;
    std::unique_ptr<icu::Collator> tertiary_;
};

ThreadTools& tools()
{
    thread_local ThreadTools threadTools;
    return threadTools;
}

// NFD, drop the nonspacing marks, NFC, fold case.
icu::UnicodeString foldedCaseAndDiacritics(const icu::UnicodeString& text, const ThreadTools& t)
{
    if (!t.nfd() || !t.nfc())
        return icu::UnicodeString(text).foldCase();
    UErrorCode status = U_ZERO_ERROR;
    // Decomposition splits "É" into E and the mark U+0301; dropping the mark leaves a plain E.
    const icu::UnicodeString decomposed = t.nfd()->normalize(text, status);
    icu::UnicodeString unmarked;
    // Steps by code point, so a character stored as a surrogate pair is tested and copied whole.
    for (int32_t i = 0; i < decomposed.length(); i = decomposed.moveIndex32(i, 1)) {
        const UChar32 c = decomposed.char32At(i);
        if (u_charType(c) != U_NON_SPACING_MARK)
            unmarked.append(c);
    }
    icu::UnicodeString composed = t.nfc()->normalize(unmarked, status);
    if (U_FAILURE(status))
        composed = unmarked;
    return composed.foldCase();
}

std::string firstAsciiAlphanumericCluster(const icu::UnicodeString& text, icu::BreakIterator* characters)
{
    auto qualifies = [](UChar c) { return c < 0x80 && isAsciiAlphanumeric(c); };
    if (!characters)
        return {};
    characters->setText(text);
    for (int32_t start = characters->first(), end = characters->next(); end != icu::BreakIterator::DONE;
         start = end, end = characters->next()) {
        // A letter still joined to a mark forms a longer cluster and does not count: A followed by
        // the enclosing circle U+20DD, which is not a nonspacing mark, has length 2 and is passed
        // over.
        if (end - start == 1 && qualifies(text[start]))
            return std::string(1, static_cast<char>(text[start]));
    }
    return {};
}

}  // namespace

std::string shortcutOf(std::string_view name)
{
    // ASCII is its own transliteration and folding, and each ASCII character other than
    // CR LF is a cluster of its own: the first letter or digit is the answer.
    if (isAscii(name)) {
        const auto found = std::find_if(name.begin(), name.end(), [](char c) { return isAsciiAlphanumeric(c); });
        return found == name.end() ? std::string() : std::string(1, asciiUpper(*found));
    }
    ThreadTools& t = tools();
    icu::UnicodeString text = icu::UnicodeString::fromUTF8(piece(name));
    if (t.toLatin()) {
        icu::UnicodeString latin = text;
        t.toLatin()->transliterate(latin);
        // An empty transliteration would lose the name, so the original text is kept then.
        if (!latin.isEmpty())
            text = latin;
    }
    // Folding can lengthen the text: a leading "ß" becomes "ss", then "SS", and gives the shortcut
    // S.
    icu::UnicodeString folded = foldedCaseAndDiacritics(text, t);
    folded.toUpper(icu::Locale::getRoot());
    return firstAsciiAlphanumericCluster(folded, t.characters());
}

std::string upperCased(std::string_view text)
{
    if (isAscii(text)) {
        std::string upper(text);
        std::transform(upper.begin(), upper.end(), upper.begin(), asciiUpper);
        return upper;
    }
    std::string upper;
    icu::UnicodeString::fromUTF8(piece(text)).toUpper(icu::Locale::getRoot()).toUTF8String(upper);
    return upper;
}

bool isShortcutCharacter(std::string_view text)
{
    return text.size() == 1 && ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= '0' && text[0] <= '9'));
}

int compareNames(std::string_view a, std::string_view b)
{
    ThreadTools& t = tools();
    // Accents weigh more than case: "resume" and "Résumé" already differ at secondary strength,
    // while "mail" and "Mail" tie there and are separated by the tertiary collator. A comparison
    // that fails is treated like a tie.
    for (bool tertiary : {false, true}) {
        const icu::Collator* collator = t.collator(tertiary);
        if (!collator)
            break;
        UErrorCode status = U_ZERO_ERROR;
        const UCollationResult result = collator->compareUTF8(piece(a), piece(b), status);
        if (U_SUCCESS(status) && result != UCOL_EQUAL)
            return result;
    }
    // UTF-8 byte order is code point order.
    const int byBytes = a.compare(b);
    // Reduced to -1, 0 or 1, the same values the collator's results have.
    return (byBytes > 0) - (byBytes < 0);
}

}  // namespace ZintorCore::nameText
