<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- A marker catalogue for the map editor's forms: every translatable text becomes "XX:" + text, so a test
     sees which texts a language change reaches. Compiled by lrelease at build time. -->
<TS version="2.1" language="de_DE">
<context>
    <name>MapPanelItemView</name>
    <message><source>Movetool</source><translation>XX:Movetool</translation></message>
    <message><source>Camera</source><translation>XX:Camera</translation></message>
    <message><source>Dome</source><translation>XX:Dome</translation></message>
    <message><source>IO</source><translation>XX:IO</translation></message>
    <message><source>Intercom</source><translation>XX:Intercom</translation></message>
    <message><source>Status</source><translation>XX:Status</translation></message>
    <message><source>Polygon</source><translation>XX:Polygon</translation></message>
    <message><source>Target</source><translation>XX:Target</translation></message>
    <message><source>Copy selected icon</source><translation>XX:Copy selected icon</translation></message>
    <message><source>Delete selected icon</source><translation>XX:Delete selected icon</translation></message>
    <message><source>No target selected</source><translation>XX:No target selected</translation></message>
</context>
<context>
    <name>MapPanelImageView</name>
    <message><source>Go to top-level map image</source><translation>XX:Go to top-level map image</translation></message>
</context>
<context>
    <name>MapPanelImageDetailView</name>
    <message><source>Map name</source><translation>XX:Map name</translation></message>
    <message><source>Map File</source><translation>XX:Map File</translation></message>
    <message><source>Set as home map</source><translation>XX:Set as home map</translation></message>
</context>
<context>
    <name>MapPanelImageListView</name>
    <message><source>Images</source><translation>XX:Images</translation></message>
</context>
<context>
    <name>MapPanelItemTargetList</name>
    <message><source>Target</source><translation>XX:Target</translation></message>
</context>
<context>
    <name>MapPanelItemDetailView</name>
    <message><source>Name</source><translation>XX:Name</translation></message>
    <message><source>Text</source><translation>XX:Text</translation></message>
    <message><source>Font</source><translation>XX:Font</translation></message>
    <message><source>Sample text</source><translation>XX:Sample text</translation></message>
    <message><source>Open font selection dialog</source><translation>XX:Open font selection dialog</translation></message>
    <message><source>Edit Font</source><translation>XX:Edit Font</translation></message>
    <message><source>Icontype</source><translation>XX:Icontype</translation></message>
    <message><source>Macro</source><translation>XX:Macro</translation></message>
    <message><source>Manage Macro</source><translation>XX:Manage Macro</translation></message>
    <message><source>Idle</source><translation>XX:Idle</translation></message>
    <message><source>Highlight 1</source><translation>XX:Highlight 1</translation></message>
    <message><source>Disconnected</source><translation>XX:Disconnected</translation></message>
    <message><source>Highlight 2</source><translation>XX:Highlight 2</translation></message>
    <message><source>Highlight 3</source><translation>XX:Highlight 3</translation></message>
    <message><source>Opacity</source><translation>XX:Opacity</translation></message>
    <message><source>100%</source><translation>XX:100%</translation></message>
    <message><source>Angle</source><translation>XX:Angle</translation></message>
    <message><source>Camera</source><translation>XX:Camera</translation></message>
    <message><source>Dome</source><translation>XX:Dome</translation></message>
    <message><source>IODevice</source><translation>XX:IODevice</translation></message>
    <message><source>Intercom</source><translation>XX:Intercom</translation></message>
    <message><source>Status</source><translation>XX:Status</translation></message>
</context>
</TS>
