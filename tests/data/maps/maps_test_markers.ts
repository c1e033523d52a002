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
</TS>
