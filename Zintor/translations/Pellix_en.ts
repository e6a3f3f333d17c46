<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_Hans">
<context>
    <name>Localizable</name>
    <message>
        <source>%@，%@%@</source>
        <translation>%@, %@%@</translation>
    </message>
    <message>
        <source>，已选中</source>
        <translation>, selected</translation>
    </message>
    <message>
        <source>暂时无法切换，请重试</source>
        <translation>Couldn&apos;t switch just now. Try again.</translation>
    </message>
    <message>
        <source>目标应用未能进入前台，请重试。</source>
        <translation>The app did not come to the front. Try again.</translation>
    </message>
    <message>
        <source>应用已切换，但窗口未能打开，请重试。</source>
        <translation>Switched to the app, but its window did not open. Try again.</translation>
    </message>
    <message>
        <source>Pellix 应用切换器</source>
        <translation>Pellix app switcher</translation>
    </message>
    <message>
        <source>Pellix · 首字母切换</source>
        <translation>Pellix · switch by first letter</translation>
    </message>
    <message>
        <source>打开 Pellix</source>
        <translation>Open Pellix</translation>
    </message>
    <message>
        <source>暂停 / 恢复切换</source>
        <translation>Pause / Resume Switching</translation>
    </message>
    <message>
        <source>检查更新…</source>
        <translation>Check for Updates…</translation>
    </message>
    <message>
        <source>退出 Pellix</source>
        <translation>Quit Pellix</translation>
    </message>
    <message>
        <source>设置…</source>
        <translation>Settings…</translation>
    </message>
    <message>
        <source>配置文件格式不正确。</source>
        <translation>The settings file is not in the expected format.</translation>
    </message>
    <message>
        <source>配置文件来自更新版本的 Pellix，未覆盖。</source>
        <translation>The settings file comes from a newer Pellix and was left as it is.</translation>
    </message>
    <message>
        <source>去授权</source>
        <translation>Check Again</translation>
    </message>
    <message>
        <source>键盘监听不可用，请检查权限后重启。</source>
        <translation>Keyboard listening is unavailable. If the window manager holds ⌘ Tab, free it there, then restart Pellix.</translation>
    </message>
    <message>
        <source>仅保存在本机</source>
        <translation>Saved on this computer only</translation>
    </message>
    <message>
        <source>无法更新登录项，请将 Pellix 放入「应用程序」后重试。
%@</source>
        <translation>Could not update the autostart entry. Try again.
%@</translation>
    </message>
    <message>
        <source>iCloud 配置不可用：%@</source>
        <translation>Cloud folder settings unavailable: %@</translation>
    </message>
    <message>
        <source>已启用 iCloud 同步</source>
        <translation>Syncing through the cloud folder</translation>
    </message>
    <message>
        <source>未找到 iCloud Drive，请先在系统设置中开启</source>
        <translation>No cloud folder: set PELLIX_CLOUD_DRIVE, or create ~/Library/Mobile Documents/com~apple~CloudDocs</translation>
    </message>
    <message>
        <source>已从 iCloud 同步</source>
        <translation>Synced from the cloud folder</translation>
    </message>
    <message>
        <source>已同步到 iCloud</source>
        <translation>Synced to the cloud folder</translation>
    </message>
    <message>
        <source>iCloud 保存失败：%@</source>
        <translation>Saving to the cloud folder failed: %@</translation>
    </message>
    <message>
        <source>iCloud 配置读取失败：%@</source>
        <translation>Reading from the cloud folder failed: %@</translation>
    </message>
    <message>
        <source>另一个切换器正在运行</source>
        <translation>Another switcher is running</translation>
    </message>
    <message>
        <source>准备就绪</source>
        <translation>Ready</translation>
    </message>
    <message>
        <source>按下 ⌘ Tab，试试你的第一个字母。</source>
        <translation>Press ⌘ Tab, then try your first letter.</translation>
    </message>
    <message>
        <source>切换已暂停</source>
        <translation>Switching is paused</translation>
    </message>
    <message>
        <source>开启应用切换后，即可使用快捷键。</source>
        <translation>Turn on app switching to use the shortcut.</translation>
    </message>
    <message>
        <source>还差一步，开启辅助功能</source>
        <translation>Switching needs an X11 session</translation>
    </message>
    <message>
        <source>授权后即可接管快捷键，不记录文字输入。</source>
        <translation>In a Wayland-only session ⌘ Tab cannot be taken over. Nothing you type is recorded.</translation>
    </message>
    <message>
        <source>请先退出 %@，避免快捷键被重复处理。</source>
        <translation>Quit %@ first so the shortcut is not handled twice.</translation>
    </message>
    <message>
        <source>启用应用切换</source>
        <translation>Enable App Switching</translation>
    </message>
    <message>
        <source>登录时自动启动</source>
        <translation>Start at Login</translation>
    </message>
    <message>
        <source>显示菜单栏图标</source>
        <translation>Show Tray Icon</translation>
    </message>
    <message>
        <source>iCloud 同步配置</source>
        <translation>Sync Settings via Cloud Folder</translation>
    </message>
    <message>
        <source>外观</source>
        <translation>Appearance</translation>
    </message>
    <message>
        <source>自动提示新版</source>
        <translation>Notify About Updates</translation>
    </message>
    <message>
        <source>更新日志</source>
        <translation>Changelog</translation>
    </message>
    <message>
        <source>用 Pellix 接管 ⌘ Tab</source>
        <translation>Let Pellix handle ⌘ Tab</translation>
    </message>
    <message>
        <source>已请求启动，等待你在系统设置中批准</source>
        <translation>Requested; waiting for your approval</translation>
    </message>
    <message>
        <source>让快捷切换随时待命</source>
        <translation>Keep quick switching ready</translation>
    </message>
    <message>
        <source>隐藏后，重新打开 Pellix 即可进入设置</source>
        <translation>When hidden, open Pellix again to reach these settings</translation>
    </message>
    <message>
        <source>面板与设置同步切换</source>
        <translation>The switcher panel follows it too</translation>
    </message>
    <message>
        <source>查看所有版本的更新内容</source>
        <translation>See what changed in every version</translation>
    </message>
    <message>
        <source>浅色</source>
        <translation>Light</translation>
    </message>
    <message>
        <source>深色</source>
        <translation>Dark</translation>
    </message>
    <message>
        <source>跟随系统</source>
        <translation>System</translation>
    </message>
    <message>
        <source>按住 ⌘，按 Tab 唤出应用</source>
        <translation>Hold ⌘ and press Tab to show your apps</translation>
    </message>
    <message>
        <source>输入首字母跳转，中文自动取拼音</source>
        <translation>Type a first letter to jump; Chinese names go by pinyin</translation>
    </message>
    <message>
        <source>点击应用图标，直接切换并收起</source>
        <translation>Click an app icon to switch to it and close the panel</translation>
    </message>
    <message>
        <source>收起面板，保留已经完成的跳转</source>
        <translation>Close the panel, keeping any jump already made</translation>
    </message>
    <message>
        <source>Pellix %@ · 应用切换在本机运行</source>
        <translation>Pellix %@ · switching runs on this computer</translation>
    </message>
    <message>
        <source>Pellix 当前%@</source>
        <translation>Pellix, currently %@</translation>
    </message>
    <message>
        <source>Pellix</source>
        <translation>Pellix</translation>
    </message>
    <message>
        <source>一个字母，即刻抵达。</source>
        <translation>One letter, and you&apos;re there.</translation>
    </message>
    <message>
        <source>等待批准</source>
        <translation>Awaiting approval</translation>
    </message>
    <message>
        <source>查看完整更新日志</source>
        <translation>View Full Changelog</translation>
    </message>
    <message>
        <source>打开登录项设置</source>
        <translation>Open Autostart Folder</translation>
    </message>
    <message>
        <source>指尖捷径</source>
        <translation>At your fingertips</translation>
    </message>
    <message>
        <source>撤销</source>
        <translation>Undo</translation>
    </message>
    <message>
        <source>重做</source>
        <translation>Redo</translation>
    </message>
    <message>
        <source>剪切</source>
        <translation>Cut</translation>
    </message>
    <message>
        <source>复制</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>粘贴</source>
        <translation>Paste</translation>
    </message>
    <message>
        <source>全选</source>
        <translation>Select All</translation>
    </message>
    <message>
        <source>编辑</source>
        <translation>Edit</translation>
    </message>
    <message>
        <source>窗口</source>
        <translation>Window</translation>
    </message>
    <message>
        <source>关闭窗口</source>
        <translation>Close Window</translation>
    </message>
    <message>
        <source>配置已被其它设备或程序修改，请重新加载后再编辑。</source>
        <translation>The settings were changed by another device or program. Reload them before editing.</translation>
    </message>
    <message>
        <source>iCloud 配置存在冲突版本，请在访达中处理后重新加载。</source>
        <translation>The cloud folder holds a conflicting copy of the settings. Resolve it in your file manager, then reload.</translation>
    </message>
    <message>
        <source>配置文件暂不可用。</source>
        <translation>The settings file is not available right now.</translation>
    </message>
    <message>
        <source>配置文件超过 5 MB。</source>
        <translation>The settings file is larger than 5 MB.</translation>
    </message>
    <message>
        <source>无法写入设置文件，已恢复原值。</source>
        <translation>The settings file could not be written; the value is restored.</translation>
    </message>
</context>
</TS>
