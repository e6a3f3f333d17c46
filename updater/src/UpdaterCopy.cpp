/*
 * Looks up the updater's own sentences by their Simplified Chinese wording, which serves as key
 * and as text at once. Two constant arrays hold each key beside its English and Traditional
 * Chinese form. buildTable turns one column of both arrays into a hash, and the two accessors each
 * build their hash on first use and keep it. updaterCopy picks the hash by language and falls back
 * to the key, so callers must spell a key exactly as the arrays do. The %@ placeholders pass
 * through unfilled; callers put the values in afterwards.
 */
#include "UpdaterCopy.h"

#include <array>
#include <span>

namespace OrvelAppUpdater {
namespace {

// A row only points at string literals, which live as long as the program, so the arrays can be
// constexpr and own nothing. There is no Simplified Chinese column because the key is that text.
struct UpdaterText {
    const char16_t* key;
    // Both translations must carry as many %@ as the key, in the same order, because a caller
    // passes one argument list whatever the language.
    const char16_t* english;
    const char16_t* traditionalChinese;
};

// Both tables in one list, so a key cannot be missing from one of them.
constexpr std::array<UpdaterText, 36> updaterTexts{{
    {u"正在准备重启…", u"Preparing to restart…", u"正在準備重新啟動…"},
    {u"版本 %@（%@）", u"Version %@ (%@)", u"版本 %@（%@）"},
    {u"开发版不自动更新", u"Development builds do not update automatically", u"開發版不會自動更新"},
    {u"自动提示新版已开启", u"Automatic update checks are on", u"已開啟自動提示新版本"},
    {u"自动提示新版已关闭", u"Automatic update checks are off", u"已關閉自動提示新版本"},
    {u"正在检查更新…", u"Checking for updates…", u"正在檢查更新…"},
    {u"已经是最新版本", u"You're up to date", u"目前已是最新版本"},
    {u"发现新版本 %@", u"Version %@ is available", u"發現新版本 %@"},
    {u"正在下载 %@…", u"Downloading %@…", u"正在下載 %@…"},
    {u"%@ 已下载，等待重启", u"%@ downloaded; restart to install", u"%@ 已下載，等待重新啟動"},
    {u"下载更新", u"Download Update", u"下載更新"},
    {u"重启并更新", u"Restart and Update", u"重新啟動並更新"},
    {u"检查更新", u"Check for Updates", u"檢查更新"},
    {u"开发版不检查正式更新。", u"Development builds do not check for production updates.", u"開發版不檢查正式更新。"},
    {u"%@ 已经是最新版本。", u"%@ is up to date.", u"%@ 已是最新版本。"},
    {u"检查更新失败：%@", u"Update check failed: %@", u"檢查更新失敗：%@"},
    {u"%@ %@ 可更新", u"%@ %@ is available", u"%@ %@ 可更新"},
    {u"可以现在下载。下载并校验完成后，应用会询问是否重启完成更新。",
     u"You can download it now. After verification, the app will ask to restart and finish the update.",
     u"可以立即下載。完成下載與驗證後，App 會詢問是否重新啟動以完成更新。"},
    {u"本次更新", u"What's New", u"本次更新"},
    {u"更新日志", u"Changelog", u"更新日誌"},
    {u"完成", u"Done", u"完成"},
    {u"更新日志暂不可用。", u"The changelog is temporarily unavailable.", u"更新日誌暫時無法使用。"},
    {u"稍后", u"Later", u"稍後"},
    {u"下载更新失败：%@", u"Update download failed: %@", u"下載更新失敗：%@"},
    {u"%@ %@ 已准备好", u"%@ %@ is ready", u"%@ %@ 已準備好"},
    {u"重启应用即可完成更新。", u"Restart the app to finish updating.", u"重新啟動 App 即可完成更新。"},
    {u"无法启动更新：%@", u"Unable to start the update: %@", u"無法啟動更新：%@"},
    {u"好", u"OK", u"好"},
    {u"更新包已损坏，请重新下载。", u"The update archive is damaged. Download it again.",
     u"更新套件已損毀，請重新下載。"},
    {u"更新包未通过开发者签名或公证校验。", u"The update failed developer signature or notarization verification.",
     u"更新套件未通過開發者簽章或公證驗證。"},
    {u"无法替换当前应用，请确认应用位于“应用程序”文件夹且当前用户有写入权限。",
     u"The app could not be replaced. Make sure it is in Applications and your account can write to it.",
     u"無法取代目前的 App，請確認 App 位於「應用程式」資料夾，且目前使用者具有寫入權限。"},
    {u"更新清单版本不受支持。", u"This update manifest version is not supported.", u"不支援此更新清單版本。"},
    {u"更新包不属于当前应用。", u"This update does not belong to the current app.", u"更新套件不屬於目前的 App。"},
    {u"更新版本信息无效。", u"The update version is invalid.", u"更新版本資訊無效。"},
    {u"更新下载地址无效。", u"The update download address is invalid.", u"更新下載位址無效。"},
    {u"更新包校验值无效。", u"The update checksum is invalid.", u"更新套件檢查碼無效。"},
}};

// Our own words for what went wrong on the way from the update server: its answer, the
// transfer and the manifest's form. The platform's client has no text for these.
constexpr std::array<UpdaterText, 13> updaterFailureTexts{{
    {u"更新服务器返回了 HTTP 状态 %@。", u"The update server answered with HTTP status %@.",
     u"更新伺服器回應了 HTTP 狀態 %@。"},
    {u"更新服务器停止了发送数据。", u"The update server stopped sending data.", u"更新伺服器停止傳送資料。"},
    {u"更新服务器未能及时发送完毕。", u"The update server did not finish sending in time.",
     u"更新伺服器未能及時傳送完畢。"},
    {u"更新服务器重定向到了不允许的地址。", u"The update server redirected to an address that is not allowed.",
     u"更新伺服器重新導向至不允許的位址。"},
    {u"更新服务器的回复不是 HTTP。", u"The update server sent a reply that is not HTTP.",
     u"更新伺服器的回覆不是 HTTP。"},
    {u"更新服务器发送的内容超出了更新清单的上限。", u"The update server sent more than an update manifest may hold.",
     u"更新伺服器傳送的內容超出更新清單的上限。"},
    {u"更新清单缺少“%@”。", u"The manifest has no value \"%@\".", u"更新清單缺少「%@」。"},
    {u"更新清单中的“%@”不是字符串。", u"The manifest value \"%@\" is not a string.", u"更新清單中的「%@」不是字串。"},
    {u"更新清单中的“%@”不是 64 位以内的整数。", u"The manifest value \"%@\" is not an integer within 64 bits.",
     u"更新清單中的「%@」不是 64 位元以內的整數。"},
    {u"更新清单中的“%@”不是网址。", u"The manifest value \"%@\" is not a URL.", u"更新清單中的「%@」不是網址。"},
    {u"更新清单中的“%@”不是由字符串组成的对象。", u"The manifest value \"%@\" is not an object of strings.",
     u"更新清單中的「%@」不是由字串組成的物件。"},
    {u"更新清单不是有效的 JSON（%@，位置 %@）。", u"The manifest is not valid JSON (%@ at offset %@).",
     u"更新清單不是有效的 JSON（%@，位置 %@）。"},
    {u"更新清单不是 JSON 对象。", u"The manifest is not a JSON object.", u"更新清單不是 JSON 物件。"},
}};

// The column is a pointer to a member, so one loop serves both languages: with
// &UpdaterText::english, text.*column reads the English field of each row.
QHash<QString, QString> buildTable(const char16_t* UpdaterText::*column)
{
    using Texts = std::span<const UpdaterText>;
    QHash<QString, QString> table;
    // Room for 36 + 13 = 49 entries at once, so the hash need not grow while it is filled.
    table.reserve(qsizetype(updaterTexts.size() + updaterFailureTexts.size()));
    // The arrays differ in length and therefore in type; viewing both as spans lets a single list
    // hold them.
    for (const Texts texts : {Texts(updaterTexts), Texts(updaterFailureTexts)}) {
        for (const UpdaterText& text : texts) {
            // fromUtf16 without a length reads up to the terminating zero. insert replaces an
            // existing entry, so if a key stood in both arrays the later one would win.
            table.insert(QString::fromUtf16(text.key), QString::fromUtf16(text.*column));
        }
    }
    return table;
}

}  // namespace

const QHash<QString, QString>& updaterEnglish()
{
    // A local static is initialised once, even when several threads arrive together, so the
    // returned reference stays good for later calls.
    static const QHash<QString, QString> table = buildTable(&UpdaterText::english);
    return table;
}

const QHash<QString, QString>& updaterTraditionalChinese()
{
    static const QHash<QString, QString> table = buildTable(&UpdaterText::traditionalChinese);
    return table;
}

QString updaterCopy(const QString& key, UpdaterLanguage::Value language)
{
    switch (language) {
    case UpdaterLanguage::english:
        // The second argument is the fallback. In English, "好" gives "OK", while a key with one
        // differing punctuation mark comes back as the Chinese text instead of an empty string.
        return updaterEnglish().value(key, key);
    case UpdaterLanguage::traditionalChinese:
        return updaterTraditionalChinese().value(key, key);
    case UpdaterLanguage::simplifiedChinese:
        // Simplified Chinese needs no lookup, since the key is already the answer. Without a
        // default label a compiler can warn when a language is added to the enumeration but not
        // here.
        break;
    }
    return key;
}

QString updaterCopy(const QString& key)
{
    return updaterCopy(key, UpdaterLanguage::current());
}

}  // namespace OrvelAppUpdater
