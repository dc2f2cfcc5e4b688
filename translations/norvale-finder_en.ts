<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="en">
<context>
    <name>ScanAnnouncements</name>
    <message numerus="yes">
        <source>Found %n more device(s).</source>
        <translation>
            <numerusform>Found %n more device.</numerusform>
            <numerusform>Found %n more devices.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Scan complete. %n device(s) found.</source>
        <translation>
            <numerusform>Scan complete. %n device found.</numerusform>
            <numerusform>Scan complete. %n devices found.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>SweepNotes</name>
    <message numerus="yes">
        <source>%n host(s) of %1.0/24 could not be probed.</source>
        <translation>
            <numerusform>%n host of %1.0/24 could not be probed.</numerusform>
            <numerusform>%n hosts of %1.0/24 could not be probed.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>SubnetEntry</name>
    <message numerus="yes">
        <source>%n networks offered</source>
        <translation>
            <numerusform>%n network offered</numerusform>
            <numerusform>%n networks offered</numerusform>
        </translation>
    </message>
</context>
</TS>
