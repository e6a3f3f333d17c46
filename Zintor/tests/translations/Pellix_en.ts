<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>Localizable</name>
    <message>
        <source>无法更新登录项，请将 Pellix 放入「应用程序」后重试。
%@</source>
        <translation>Could not update the login item. Move Pellix to Applications and try again.
%@</translation>
    </message>
</context>
</TS>
