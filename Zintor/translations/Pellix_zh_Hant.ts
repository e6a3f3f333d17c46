<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_Hant" sourcelanguage="zh_Hans">
<context>
    <name>Localizable</name>
    <message>
        <source>%@，%@%@</source>
        <translation>%@，%@%@</translation>
    </message>
    <message>
        <source>，已选中</source>
        <translation>，已選取</translation>
    </message>
    <message>
        <source>暂时无法切换，请重试</source>
        <translation>暫時無法切換，請重試</translation>
    </message>
    <message>
        <source>目标应用未能进入前台，请重试。</source>
        <translation>目標應用程式未能移至前景，請重試。</translation>
    </message>
    <message>
        <source>应用已切换，但窗口未能打开，请重试。</source>
        <translation>已切換應用程式，但視窗未能開啟，請重試。</translation>
    </message>
    <message>
        <source>Pellix 应用切换器</source>
        <translation>Pellix 應用程式切換器</translation>
    </message>
    <message>
        <source>Pellix · 首字母切换</source>
        <translation>Pellix · 首字母切換</translation>
    </message>
    <message>
        <source>打开 Pellix</source>
        <translation>開啟 Pellix</translation>
    </message>
    <message>
        <source>暂停 / 恢复切换</source>
        <translation>暫停 / 恢復切換</translation>
    </message>
    <message>
        <source>检查更新…</source>
        <translation>檢查更新…</translation>
    </message>
    <message>
        <source>退出 Pellix</source>
        <translation>結束 Pellix</translation>
    </message>
    <message>
        <source>设置…</source>
        <translation>設定…</translation>
    </message>
    <message>
        <source>配置文件格式不正确。</source>
        <translation>設定檔格式不正確。</translation>
    </message>
    <message>
        <source>配置文件来自更新版本的 Pellix，未覆盖。</source>
        <translation>設定檔來自較新版本的 Pellix，未覆寫。</translation>
    </message>
    <message>
        <source>去授权</source>
        <translation>重新檢查</translation>
    </message>
    <message>
        <source>键盘监听不可用，请检查权限后重启。</source>
        <translation>鍵盤監聽無法使用。若視窗管理器佔用了 ⌘ Tab，請先在那裡釋放，再重新啟動 Pellix。</translation>
    </message>
    <message>
        <source>仅保存在本机</source>
        <translation>僅儲存在本機</translation>
    </message>
    <message>
        <source>无法更新登录项，请将 Pellix 放入「应用程序」后重试。
%@</source>
        <translation>無法更新自動啟動項目，請再試一次。
%@</translation>
    </message>
    <message>
        <source>iCloud 配置不可用：%@</source>
        <translation>雲端資料夾設定無法使用：%@</translation>
    </message>
    <message>
        <source>已启用 iCloud 同步</source>
        <translation>已啟用雲端資料夾同步</translation>
    </message>
    <message>
        <source>未找到 iCloud Drive，请先在系统设置中开启</source>
        <translation>找不到雲端資料夾：請設定 PELLIX_CLOUD_DRIVE，或建立 ~/Library/Mobile Documents/com~apple~CloudDocs</translation>
    </message>
    <message>
        <source>已从 iCloud 同步</source>
        <translation>已從雲端資料夾同步</translation>
    </message>
    <message>
        <source>已同步到 iCloud</source>
        <translation>已同步到雲端資料夾</translation>
    </message>
    <message>
        <source>iCloud 保存失败：%@</source>
        <translation>儲存到雲端資料夾失敗：%@</translation>
    </message>
    <message>
        <source>iCloud 配置读取失败：%@</source>
        <translation>從雲端資料夾讀取設定失敗：%@</translation>
    </message>
    <message>
        <source>另一个切换器正在运行</source>
        <translation>另一個切換器正在執行</translation>
    </message>
    <message>
        <source>准备就绪</source>
        <translation>準備就緒</translation>
    </message>
    <message>
        <source>按下 ⌘ Tab，试试你的第一个字母。</source>
        <translation>按下 ⌘ Tab，試試你的第一個字母。</translation>
    </message>
    <message>
        <source>切换已暂停</source>
        <translation>切換已暫停</translation>
    </message>
    <message>
        <source>开启应用切换后，即可使用快捷键。</source>
        <translation>開啟應用程式切換後，即可使用快速鍵。</translation>
    </message>
    <message>
        <source>还差一步，开启辅助功能</source>
        <translation>切換需要 X11 工作階段</translation>
    </message>
    <message>
        <source>授权后即可接管快捷键，不记录文字输入。</source>
        <translation>在僅有 Wayland 的工作階段中無法接管 ⌘ Tab。不會記錄文字輸入。</translation>
    </message>
    <message>
        <source>请先退出 %@，避免快捷键被重复处理。</source>
        <translation>請先結束 %@，避免快速鍵被重複處理。</translation>
    </message>
    <message>
        <source>启用应用切换</source>
        <translation>啟用應用程式切換</translation>
    </message>
    <message>
        <source>登录时自动启动</source>
        <translation>登入時自動啟動</translation>
    </message>
    <message>
        <source>显示菜单栏图标</source>
        <translation>顯示系統匣圖示</translation>
    </message>
    <message>
        <source>iCloud 同步配置</source>
        <translation>透過雲端資料夾同步設定</translation>
    </message>
    <message>
        <source>外观</source>
        <translation>外觀</translation>
    </message>
    <message>
        <source>自动提示新版</source>
        <translation>自動提示新版本</translation>
    </message>
    <message>
        <source>更新日志</source>
        <translation>更新日誌</translation>
    </message>
    <message>
        <source>用 Pellix 接管 ⌘ Tab</source>
        <translation>由 Pellix 接管 ⌘ Tab</translation>
    </message>
    <message>
        <source>已请求启动，等待你在系统设置中批准</source>
        <translation>已要求啟動，等待你的批准</translation>
    </message>
    <message>
        <source>让快捷切换随时待命</source>
        <translation>讓快速切換隨時待命</translation>
    </message>
    <message>
        <source>隐藏后，重新打开 Pellix 即可进入设置</source>
        <translation>隱藏後，再次開啟 Pellix 即可進入設定</translation>
    </message>
    <message>
        <source>面板与设置同步切换</source>
        <translation>面板與設定視窗一同切換</translation>
    </message>
    <message>
        <source>查看所有版本的更新内容</source>
        <translation>檢視所有版本的更新內容</translation>
    </message>
    <message>
        <source>浅色</source>
        <translation>淺色</translation>
    </message>
    <message>
        <source>深色</source>
        <translation>深色</translation>
    </message>
    <message>
        <source>跟随系统</source>
        <translation>跟隨系統</translation>
    </message>
    <message>
        <source>按住 ⌘，按 Tab 唤出应用</source>
        <translation>按住 ⌘，按 Tab 叫出應用程式</translation>
    </message>
    <message>
        <source>输入首字母跳转，中文自动取拼音</source>
        <translation>輸入首字母跳轉，中文自動取拼音</translation>
    </message>
    <message>
        <source>点击应用图标，直接切换并收起</source>
        <translation>點按應用程式圖示，直接切換並收起</translation>
    </message>
    <message>
        <source>收起面板，保留已经完成的跳转</source>
        <translation>收起面板，保留已完成的跳轉</translation>
    </message>
    <message>
        <source>Pellix %@ · 应用切换在本机运行</source>
        <translation>Pellix %@ · 應用程式切換在本機執行</translation>
    </message>
    <message>
        <source>Pellix 当前%@</source>
        <translation>Pellix 目前%@</translation>
    </message>
    <message>
        <source>Pellix</source>
        <translation>Pellix</translation>
    </message>
    <message>
        <source>一个字母，即刻抵达。</source>
        <translation>一個字母，即刻抵達。</translation>
    </message>
    <message>
        <source>等待批准</source>
        <translation>等待批准</translation>
    </message>
    <message>
        <source>查看完整更新日志</source>
        <translation>檢視完整更新日誌</translation>
    </message>
    <message>
        <source>打开登录项设置</source>
        <translation>開啟自動啟動資料夾</translation>
    </message>
    <message>
        <source>指尖捷径</source>
        <translation>指尖捷徑</translation>
    </message>
    <message>
        <source>撤销</source>
        <translation>復原</translation>
    </message>
    <message>
        <source>重做</source>
        <translation>重做</translation>
    </message>
    <message>
        <source>剪切</source>
        <translation>剪下</translation>
    </message>
    <message>
        <source>复制</source>
        <translation>複製</translation>
    </message>
    <message>
        <source>粘贴</source>
        <translation>貼上</translation>
    </message>
    <message>
        <source>全选</source>
        <translation>全選</translation>
    </message>
    <message>
        <source>编辑</source>
        <translation>編輯</translation>
    </message>
    <message>
        <source>窗口</source>
        <translation>視窗</translation>
    </message>
    <message>
        <source>关闭窗口</source>
        <translation>關閉視窗</translation>
    </message>
    <message>
        <source>配置已被其它设备或程序修改，请重新加载后再编辑。</source>
        <translation>設定已被其他裝置或程式修改，請重新載入後再編輯。</translation>
    </message>
    <message>
        <source>iCloud 配置存在冲突版本，请在访达中处理后重新加载。</source>
        <translation>雲端資料夾中有設定的衝突副本，請在檔案管理器中處理後重新載入。</translation>
    </message>
    <message>
        <source>配置文件暂不可用。</source>
        <translation>設定檔暫時無法使用。</translation>
    </message>
    <message>
        <source>配置文件超过 5 MB。</source>
        <translation>設定檔超過 5 MB。</translation>
    </message>
    <message>
        <source>无法写入设置文件，已恢复原值。</source>
        <translation>無法寫入設定檔，已恢復原值。</translation>
    </message>
</context>
</TS>
