<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de" sourcelanguage="en">
<context>
    <name>About</name>
    <message>
        <source>ERROR</source>
        <translation>FEHLER</translation>
    </message>
    <message>
        <source>Version </source>
        <translation>Version </translation>
    </message>
</context>
<context>
    <name>AboutForm</name>
    <message>
        <source>About</source>
        <translation>Über</translation>
    </message>
    <message>
        <source>Version</source>
        <translation>Version</translation>
    </message>
    <message>
        <source>Modbus RTU firmware flasher</source>
        <translation>Firmware-Programmierer für Modbus RTU</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>AdapterStatus</name>
    <message>
        <source>ok</source>
        <translation>ok</translation>
    </message>
    <message>
        <source>invalid handle</source>
        <translation>ungültiges Handle</translation>
    </message>
    <message>
        <source>device not found</source>
        <translation>Gerät nicht gefunden</translation>
    </message>
    <message>
        <source>port is busy</source>
        <translation>Port ist belegt</translation>
    </message>
    <message>
        <source>permission denied</source>
        <translation>keine Berechtigung</translation>
    </message>
    <message>
        <source>input/output error (adapter unplugged?)</source>
        <translation>Ein-/Ausgabefehler (Adapter abgezogen?)</translation>
    </message>
    <message>
        <source>invalid parameter</source>
        <translation>ungültiger Parameter</translation>
    </message>
    <message>
        <source>invalid baud rate</source>
        <translation>ungültige Baudrate</translation>
    </message>
    <message>
        <source>not supported by the port</source>
        <translation>vom Port nicht unterstützt</translation>
    </message>
    <message>
        <source>other error</source>
        <translation>anderer Fehler</translation>
    </message>
    <message>
        <source>not a serial port</source>
        <translation>kein serieller Port</translation>
    </message>
    <message>
        <source>unknown status</source>
        <translation>unbekannter Status</translation>
    </message>
    <message>
        <source>the host name does not resolve</source>
        <translation>der Hostname lässt sich nicht auflösen</translation>
    </message>
    <message>
        <source>connection refused</source>
        <translation>Verbindung abgelehnt</translation>
    </message>
    <message>
        <source>the host does not answer</source>
        <translation>der Host antwortet nicht</translation>
    </message>
    <message>
        <source>the server closed the connection</source>
        <translation>der Server hat die Verbindung geschlossen</translation>
    </message>
    <message>
        <source>the server does not answer the RFC 2217 negotiation</source>
        <translation>der Server antwortet nicht auf die RFC-2217-Aushandlung</translation>
    </message>
    <message>
        <source>the server refused a line setting</source>
        <translation>der Server hat eine Leitungseinstellung abgelehnt</translation>
    </message>
</context>
<context>
    <name>Details</name>
    <message>
        <source>the port is closed</source>
        <translation>der Port ist geschlossen</translation>
    </message>
    <message>
        <source>no port is bound, or a transfer is under way</source>
        <translation>kein Port ist gebunden, oder eine Übertragung läuft</translation>
    </message>
    <message>
        <source>the link refused it (no memory, or its queue is full)</source>
        <translation>die Verbindung hat sie abgelehnt (kein Speicher, oder ihre Warteschlange ist voll)</translation>
    </message>
    <message>
        <source>Port: %1
Request: %2
Attempts: 0, not sent: %3</source>
        <translation>Port: %1
Anfrage: %2
Versuche: 0, nicht gesendet: %3</translation>
    </message>
    <message>
        <source>register %1</source>
        <translation>Register %1</translation>
    </message>
    <message>
        <source>registers %1-%2</source>
        <translation>Register %1-%2</translation>
    </message>
    <message>
        <source>answered</source>
        <translation>beantwortet</translation>
    </message>
    <message>
        <source>none (no reply within the time-out)</source>
        <translation>keine (keine Antwort innerhalb der Zeitgrenze)</translation>
    </message>
    <message>
        <source>a bad frame (wrong CRC, or the answer to another request)</source>
        <translation>ein fehlerhafter Rahmen (falsche CRC, oder die Antwort auf eine andere Anfrage)</translation>
    </message>
    <message>
        <source>exception %1 (%2)</source>
        <translation>Ausnahme %1 (%2)</translation>
    </message>
    <message>
        <source>adapter %1</source>
        <translation>Adapter %1</translation>
    </message>
    <message>
        <source> (serial %1)</source>
        <translation> (Seriennummer %1)</translation>
    </message>
    <message>
        <source>Read Holding Registers (function 3), %1</source>
        <translation>Read Holding Registers (Funktion 3), %1</translation>
    </message>
    <message>
        <source>Write Single Register (function 6), %1 := %2</source>
        <translation>Write Single Register (Funktion 6), %1 := %2</translation>
    </message>
    <message>
        <source>Write Multiple Registers (function 16), %1</source>
        <translation>Write Multiple Registers (Funktion 16), %1</translation>
    </message>
    <message>
        <source>Write File Record (function %1), file %2, record %3, %4 registers</source>
        <translation>Write File Record (Funktion %1), Datei %2, Datensatz %3, %4 Register</translation>
    </message>
    <message>
        <source>Read File Record (function %1), file %2, record %3, %4 registers</source>
        <translation>Read File Record (Funktion %1), Datei %2, Datensatz %3, %4 Register</translation>
    </message>
    <message>
        <source>Read Device Identification (function 43/%1), code %2, object %3</source>
        <translation>Read Device Identification (Funktion 43/%1), Code %2, Objekt %3</translation>
    </message>
    <message>
        <source>function %1</source>
        <translation>Funktion %1</translation>
    </message>
    <message>
        <source>Port: %1</source>
        <translation>Port: %1</translation>
    </message>
    <message>
        <source>Request: %1</source>
        <translation>Anfrage: %1</translation>
    </message>
    <message>
        <source>Server address: %1</source>
        <translation>Serveradresse: %1</translation>
    </message>
    <message>
        <source>Attempts: %1 of %2</source>
        <translation>Versuche: %1 von %2</translation>
    </message>
    <message>
        <source>Attempts: %1</source>
        <translation>Versuche: %1</translation>
    </message>
    <message>
        <source>Answer: %1</source>
        <translation>Antwort: %1</translation>
    </message>
    <message>
        <source>Profile: %1</source>
        <translation>Profil: %1</translation>
    </message>
    <message>
        <source>%1 (register %2): profile %3 (mask %4), device %5</source>
        <translation>%1 (Register %2): Profil %3 (Maske %4), Gerät %5</translation>
    </message>
    <message>
        <source>at offset 0x%1 of %2</source>
        <translation>an Position 0x%1 von %2</translation>
    </message>
    <message>
        <source>in %1</source>
        <translation>in %1</translation>
    </message>
    <message>
        <source>at line %1 of %2</source>
        <translation>in Zeile %1 von %2</translation>
    </message>
    <message>
        <source>error %1 %2 (%3)</source>
        <translation>Fehler %1 %2 (%3)</translation>
    </message>
    <message>
        <source>no reply after %1 attempts</source>
        <translation>keine Antwort nach %1 Versuchen</translation>
    </message>
    <message>
        <source>Profile: none: every device matches (no %1)</source>
        <translation>Profil: keines: jedes Gerät passt (kein %1)</translation>
    </message>
    <message>
        <source>Adapters found:</source>
        <translation>Gefundene Adapter:</translation>
    </message>
    <message>
        <source>Adapters found: none</source>
        <translation>Gefundene Adapter: keine</translation>
    </message>
    <message>
        <source>What to check:</source>
        <translation>Was zu prüfen ist:</translation>
    </message>
    <message>
        <source>  - the adapter is plugged in and listed under /dev/serial/by-id/</source>
        <translation>  - der Adapter ist eingesteckt und unter /dev/serial/by-id/ aufgeführt</translation>
    </message>
    <message>
        <source>  - the port&apos;s permissions: the udev rule 70-quarnel.rules (installed with Quarnel) gives the seat&apos;s user the adapter; else join the group that owns the port (usually dialout) and log in again</source>
        <translation>  - die Rechte am Port: die udev-Regel 70-quarnel.rules (mit Quarnel installiert) gibt dem Benutzer am Arbeitsplatz den Adapter; sonst der Gruppe beitreten, der der Port gehört (meist dialout), und neu anmelden</translation>
    </message>
    <message>
        <source>  - QUARNEL_PORTS names the ports to try, e.g. QUARNEL_PORTS=/dev/ttyUSB0</source>
        <translation>  - QUARNEL_PORTS nennt die zu versuchenden Ports, z. B. QUARNEL_PORTS=/dev/ttyUSB0</translation>
    </message>
    <message>
        <source>  - quarnel --simulator runs against a simulated device, to try the tool without one</source>
        <translation>  - quarnel --simulator arbeitet mit einem simulierten Gerät, um das Programm ohne Gerät auszuprobieren</translation>
    </message>
    <message>
        <source>File: none chosen</source>
        <translation>Datei: keine gewählt</translation>
    </message>
    <message>
        <source>it does not exist</source>
        <translation>sie existiert nicht</translation>
    </message>
    <message>
        <source>it is a folder</source>
        <translation>sie ist ein Ordner</translation>
    </message>
    <message>
        <source>it cannot be read (permission denied)</source>
        <translation>sie kann nicht gelesen werden (keine Berechtigung)</translation>
    </message>
    <message>
        <source>it could not be opened for reading</source>
        <translation>sie konnte nicht zum Lesen geöffnet werden</translation>
    </message>
    <message>
        <source>File: %1
Reason: %2</source>
        <translation>Datei: %1
Grund: %2</translation>
    </message>
    <message>
        <source>%1: cannot be opened: %2</source>
        <translation>%1: kann nicht geöffnet werden: %2</translation>
    </message>
    <message>
        <source>%1: the identification read could not be sent</source>
        <translation>%1: das Lesen der Kennung konnte nicht gesendet werden</translation>
    </message>
    <message>
        <source>answered %1 of the 16 identification registers</source>
        <translation>hat %1 der 16 Kennungsregister beantwortet</translation>
    </message>
    <message>
        <source>%1: answered, but does not match the profile: %2</source>
        <translation>%1: hat geantwortet, passt aber nicht zum Profil: %2</translation>
    </message>
    <message>
        <source>The serial number&apos;s %1 bytes at 0x%2 lie outside the device&apos;s memories</source>
        <translation>Die %1 Bytes der Seriennummer bei 0x%2 liegen außerhalb der Speicher des Geräts</translation>
    </message>
    <message>
        <source>the serial number %1 does not fit in %2 bytes</source>
        <translation>die Seriennummer %1 passt nicht in %2 Bytes</translation>
    </message>
    <message>
        <source>File: %1
Reader: %2</source>
        <translation>Datei: %1
Leser: %2</translation>
    </message>
    <message>
        <source>Write File Record (function 21), file 0, page %1 of section %2, %3 bytes</source>
        <translation>Write File Record (Funktion 21), Datei 0, Seite %1 von Bereich %2, %3 Bytes</translation>
    </message>
    <message>
        <source>Write Multiple Registers (function 16), registers %1-%2 (page command)</source>
        <translation>Write Multiple Registers (Funktion 16), Register %1-%2 (Seitenbefehl)</translation>
    </message>
    <message>
        <source>File: %1</source>
        <translation>Datei: %1</translation>
    </message>
    <message>
        <source>Flash written: %1 pages, %2 bytes</source>
        <translation>Flash geschrieben: %1 Seiten, %2 Bytes</translation>
    </message>
    <message>
        <source>EEPROM written: %1 pages, %2 bytes</source>
        <translation>EEPROM geschrieben: %1 Seiten, %2 Bytes</translation>
    </message>
    <message>
        <source>Time taken: %1 s</source>
        <translation>Benötigte Zeit: %L1 s</translation>
    </message>
    <message>
        <source>The device describes its flash (0x%1, %2 pages of %3 bytes) and its EEPROM (0x%4, %5 pages of %6 bytes) at overlapping addresses, also when asked a second time.</source>
        <translation>Das Gerät beschreibt seinen Flash (0x%1, %2 Seiten zu %3 Bytes) und sein EEPROM (0x%4, %5 Seiten zu %6 Bytes) an überlappenden Adressen, auch auf die zweite Nachfrage.</translation>
    </message>
    <message>
        <source>...(%1 bytes in all)</source>
        <translation>...(insgesamt %1 Bytes)</translation>
    </message>
    <message>
        <source>The board found: %1</source>
        <translation>Die gefundene Platine: %1</translation>
    </message>
    <message>
        <source>The board now: %1</source>
        <translation>Die Platine jetzt: %1</translation>
    </message>
    <message>
        <source>The run&apos;s pages went to whichever board answered: neither board is known to hold the file.</source>
        <translation>Die Seiten des Laufs gingen an die Platine, die gerade antwortete: von keiner der beiden Platinen ist bekannt, dass sie die Datei enthält.</translation>
    </message>
    <message>
        <source>Nothing was written.</source>
        <translation>Es wurde nichts geschrieben.</translation>
    </message>
    <message>
        <source>none (the server closed the connection)</source>
        <translation>keine (der Server hat die Verbindung geschlossen)</translation>
    </message>
    <message>
        <source>Release: %1</source>
        <translation>Release: %1</translation>
    </message>
    <message>
        <source>Package: %1</source>
        <translation>Paket: %1</translation>
    </message>
    <message>
        <source>%1 (register %2): release package %3 (mask %4), device %5</source>
        <translation>%1 (Register %2): Release-Paket %3 (Maske %4), Gerät %5</translation>
    </message>
</context>
<context>
    <name>Errors</name>
    <message>
        <source>add yourself to the dialout group and log in again</source>
        <translation>treten Sie der Gruppe dialout bei und melden Sie sich neu an</translation>
    </message>
    <message>
        <source>another program holds the port; close it and try again</source>
        <translation>ein anderes Programm belegt den Port; schließen Sie es und versuchen Sie es erneut</translation>
    </message>
    <message>
        <source>check that the adapter is plugged in</source>
        <translation>prüfen Sie, ob der Adapter eingesteckt ist</translation>
    </message>
    <message>
        <source>the adapter stopped working; plug it in again</source>
        <translation>der Adapter arbeitet nicht mehr; stecken Sie ihn neu ein</translation>
    </message>
    <message>
        <source>adapter error %1</source>
        <translation>Adapterfehler %1</translation>
    </message>
    <message>
        <source>%1 on %2</source>
        <translation>%1 an %2</translation>
    </message>
    <message>
        <source>%1 on adapter %2</source>
        <translation>%1 an Adapter %2</translation>
    </message>
    <message>
        <source>File record error: register index out of range</source>
        <translation>Fehler im Dateidatensatz: Registerindex außerhalb des Bereichs</translation>
    </message>
    <message>
        <source>File record error: record index out of range</source>
        <translation>Fehler im Dateidatensatz: Datensatzindex außerhalb des Bereichs</translation>
    </message>
    <message>
        <source>Out of memory</source>
        <translation>Kein Speicher mehr</translation>
    </message>
    <message>
        <source>Unexpected error</source>
        <translation>Unerwarteter Fehler</translation>
    </message>
</context>
<context>
    <name>FileCheck</name>
    <message>
        <source>%1 byte</source>
        <translation>%1 Byte</translation>
    </message>
    <message>
        <source>%1 bytes</source>
        <translation>%1 Bytes</translation>
    </message>
    <message>
        <source> and %1 more</source>
        <translation> und %1 weitere</translation>
    </message>
    <message>
        <source>The firmware file %1 holds %2 that no memory of the device takes (%3). They cannot be written.</source>
        <translation>Die Firmware-Datei %1 enthält %2, die kein Speicher des Geräts aufnimmt (%3). Sie können nicht geschrieben werden.</translation>
    </message>
    <message>
        <source>The firmware file %1 goes on after its end record at line %2: %3 more record (%4) is not read.</source>
        <translation>Die Firmware-Datei %1 geht nach ihrem Endedatensatz in Zeile %2 weiter: %3 weiterer Datensatz (%4) wird nicht gelesen.</translation>
    </message>
    <message>
        <source>The firmware file %1 goes on after its end record at line %2: %3 more records (%4) are not read.</source>
        <translation>Die Firmware-Datei %1 geht nach ihrem Endedatensatz in Zeile %2 weiter: %3 weitere Datensätze (%4) werden nicht gelesen.</translation>
    </message>
    <message>
        <source>%1 of the firmware file %2 is given more than once; the later record wins.</source>
        <translation>%1 der Firmware-Datei %2 ist mehrfach angegeben; der spätere Datensatz gilt.</translation>
    </message>
    <message>
        <source>%1 of the firmware file %2 are given more than once; the later record wins.</source>
        <translation>%1 der Firmware-Datei %2 sind mehrfach angegeben; der spätere Datensatz gilt.</translation>
    </message>
    <message>
        <source> Write the rest?</source>
        <translation> Den Rest schreiben?</translation>
    </message>
    <message>
        <source>%1 of these does not read as a record (a wrong checksum, a cut or mistyped line): its bytes are not counted.</source>
        <translation>%1 davon lässt sich nicht als Datensatz lesen (eine falsche Prüfsumme, eine abgeschnittene oder vertippte Zeile): seine Bytes sind nicht mitgezählt.</translation>
    </message>
    <message>
        <source>%1 of these do not read as records (a wrong checksum, a cut or mistyped line): their bytes are not counted.</source>
        <translation>%1 davon lassen sich nicht als Datensätze lesen (eine falsche Prüfsumme, eine abgeschnittene oder vertippte Zeile): ihre Bytes sind nicht mitgezählt.</translation>
    </message>
</context>
<context>
    <name>ImageResult</name>
    <message>
        <source>read</source>
        <translation>gelesen</translation>
    </message>
    <message>
        <source>no file is open</source>
        <translation>keine Datei ist geöffnet</translation>
    </message>
    <message>
        <source>the file cannot be opened for reading</source>
        <translation>die Datei kann nicht zum Lesen geöffnet werden</translation>
    </message>
    <message>
        <source>the file ends too early</source>
        <translation>die Datei endet zu früh</translation>
    </message>
    <message>
        <source>a record&apos;s checksum is wrong or it holds a character that is no hexadecimal digit</source>
        <translation>die Prüfsumme eines Datensatzes ist falsch, oder er enthält ein Zeichen, das keine Hexadezimalziffer ist</translation>
    </message>
    <message>
        <source>a line is no S-record, or its byte count does not fit its type</source>
        <translation>eine Zeile ist kein S-Record, oder ihre Byteanzahl passt nicht zu ihrem Typ</translation>
    </message>
    <message>
        <source>a count record differs from the number of data records before it</source>
        <translation>ein Zähldatensatz weicht von der Zahl der Datensätze davor ab</translation>
    </message>
    <message>
        <source>the ELF header is not one this reader knows</source>
        <translation>den ELF-Kopf kennt dieser Leser nicht</translation>
    </message>
    <message>
        <source>a loadable segment holds more file bytes than memory bytes, or its addresses wrap</source>
        <translation>ein ladbares Segment enthält mehr Dateibytes als Speicherbytes, oder seine Adressen laufen über</translation>
    </message>
    <message>
        <source>the reader refused the file</source>
        <translation>der Leser hat die Datei abgelehnt</translation>
    </message>
</context>
<context>
    <name>MainForm</name>
    <message>
        <source>Vendor name :</source>
        <translation>Herstellername :</translation>
    </message>
    <message>
        <source>Product code :</source>
        <translation>Produktcode :</translation>
    </message>
    <message>
        <source>Revision :</source>
        <translation>Revision :</translation>
    </message>
    <message>
        <source>URL :</source>
        <translation>URL :</translation>
    </message>
    <message>
        <source>Product name :</source>
        <translation>Produktname :</translation>
    </message>
    <message>
        <source>Model name :</source>
        <translation>Modellname :</translation>
    </message>
    <message>
        <source>Application :</source>
        <translation>Anwendung :</translation>
    </message>
    <message>
        <source>Flash write :</source>
        <translation>Flash schreiben :</translation>
    </message>
    <message>
        <source>Eeprom write :</source>
        <translation>EEPROM schreiben :</translation>
    </message>
    <message>
        <source>Flash verify :</source>
        <translation>Flash prüfen :</translation>
    </message>
    <message>
        <source>Eeprom verify :</source>
        <translation>EEPROM prüfen :</translation>
    </message>
    <message>
        <source>Connect</source>
        <translation>Verbinden</translation>
    </message>
    <message>
        <source>Write</source>
        <translation>Schreiben</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Datei</translation>
    </message>
    <message>
        <source>Open &amp;Recent</source>
        <translation>&amp;Zuletzt geöffnet</translation>
    </message>
    <message>
        <source>&amp;Open...</source>
        <translation>Ö&amp;ffnen...</translation>
    </message>
    <message>
        <source>&amp;Quit</source>
        <translation>&amp;Beenden</translation>
    </message>
    <message>
        <source>&amp;About...</source>
        <translation>Ü&amp;ber...</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Disconnected</source>
        <translation>Getrennt</translation>
    </message>
    <message>
        <source>Connecting...</source>
        <translation>Verbinde...</translation>
    </message>
    <message>
        <source>Connected</source>
        <translation>Verbunden</translation>
    </message>
    <message>
        <source>Abort by user</source>
        <translation>Abbruch durch Benutzer</translation>
    </message>
    <message>
        <source>Unknown device</source>
        <translation>Unbekanntes Gerät</translation>
    </message>
    <message>
        <source>SKIP</source>
        <translation>LEER</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>FALSE</source>
        <translation>FEHLER</translation>
    </message>
    <message>
        <source>Disconnect</source>
        <translation>Trennen</translation>
    </message>
    <message>
        <source>Connect</source>
        <translation>Verbinden</translation>
    </message>
    <message>
        <source>Vendor name</source>
        <translation>Herstellername</translation>
    </message>
    <message>
        <source>Product code</source>
        <translation>Produktcode</translation>
    </message>
    <message>
        <source>Revision</source>
        <translation>Revision</translation>
    </message>
    <message>
        <source>URL</source>
        <translation>URL</translation>
    </message>
    <message>
        <source>Product name</source>
        <translation>Produktname</translation>
    </message>
    <message>
        <source>Model name</source>
        <translation>Modellname</translation>
    </message>
    <message>
        <source>Application</source>
        <translation>Anwendung</translation>
    </message>
    <message>
        <source>Flash write progress</source>
        <translation>Fortschritt Flash schreiben</translation>
    </message>
    <message>
        <source>Eeprom write progress</source>
        <translation>Fortschritt EEPROM schreiben</translation>
    </message>
    <message>
        <source>Flash verify progress</source>
        <translation>Fortschritt Flash prüfen</translation>
    </message>
    <message>
        <source>Eeprom verify progress</source>
        <translation>Fortschritt EEPROM prüfen</translation>
    </message>
    <message>
        <source>Flash write result</source>
        <translation>Ergebnis Flash schreiben</translation>
    </message>
    <message>
        <source>Eeprom write result</source>
        <translation>Ergebnis EEPROM schreiben</translation>
    </message>
    <message>
        <source>Flash verify result</source>
        <translation>Ergebnis Flash prüfen</translation>
    </message>
    <message>
        <source>Eeprom verify result</source>
        <translation>Ergebnis EEPROM prüfen</translation>
    </message>
    <message>
        <source>Connection state</source>
        <translation>Verbindungszustand</translation>
    </message>
    <message>
        <source>Firmware file</source>
        <translation>Firmware-Datei</translation>
    </message>
    <message>
        <source>&amp;Clear List</source>
        <translation>Liste &amp;leeren</translation>
    </message>
    <message>
        <source>Write successful</source>
        <translation>Schreiben erfolgreich</translation>
    </message>
    <message>
        <source>Write stopped</source>
        <translation>Schreiben abgebrochen</translation>
    </message>
    <message>
        <source>Write failed</source>
        <translation>Schreiben fehlgeschlagen</translation>
    </message>
    <message>
        <source>Program files (*.hex;*.qpkg)|*.hex;*.qpkg|Release packages (*.qpkg)|*.qpkg|All files (*.*)|*.*</source>
        <translation>Programmdateien (*.hex;*.qpkg)|*.hex;*.qpkg|Release-Pakete (*.qpkg)|*.qpkg|Alle Dateien (*.*)|*.*</translation>
    </message>
</context>
<context>
    <name>Messages</name>
    <message>
        <source>    No file selected.    </source>
        <translation>    Keine Datei ausgewählt.    </translation>
    </message>
    <message>
        <source>Unknown file format : error %1</source>
        <translation>Unbekanntes Dateiformat : Fehler %1</translation>
    </message>
    <message>
        <source>Page %1 of %2 bytes does not fit the transfer buffer of %3 bytes. Nothing more was written.</source>
        <translation>Seite %1 mit %2 Bytes passt nicht in den Übertragungspuffer von %3 Bytes. Es wurde nichts weiter geschrieben.</translation>
    </message>
    <message>
        <source>Data transfer error</source>
        <translation>Fehler bei der Datenübertragung</translation>
    </message>
    <message>
        <source>The HEX file holds no data for this device. Nothing was written.</source>
        <translation>Die HEX-Datei enthält keine Daten für dieses Gerät. Es wurde nichts geschrieben.</translation>
    </message>
    <message>
        <source>The HEX file %1 changed during the run. It was not verified; write it again.</source>
        <translation>Die HEX-Datei %1 hat sich während des Vorgangs geändert. Sie wurde nicht geprüft; schreiben Sie sie erneut.</translation>
    </message>
    <message>
        <source>The device reports section %1 (%2 pages of %3 bytes), which is larger than this tool can transfer. Nothing was written.</source>
        <translation>Das Gerät meldet den Bereich %1 (%2 Seiten zu %3 Bytes), der größer ist, als dieses Programm übertragen kann. Es wurde nichts geschrieben.</translation>
    </message>
    <message>
        <source>Nothing was written.</source>
        <translation>Es wurde nichts geschrieben.</translation>
    </message>
    <message>
        <source>Write failed. Please try again.</source>
        <translation>Schreiben fehlgeschlagen. Bitte versuchen Sie es erneut.</translation>
    </message>
    <message>
        <source>Verify failed: the device does not hold the image of the file.</source>
        <translation>Prüfung fehlgeschlagen: Das Gerät enthält nicht das Abbild der Datei.</translation>
    </message>
    <message>
        <source>The file holds no data for this device. Nothing was verified.</source>
        <translation>Die Datei enthält keine Daten für dieses Gerät. Es wurde nichts geprüft.</translation>
    </message>
    <message>
        <source>Device not respond</source>
        <translation>Gerät antwortet nicht</translation>
    </message>
    <message>
        <source>Exception code : %1</source>
        <translation>Ausnahmecode : %1</translation>
    </message>
    <message>
        <source>Unknown Device</source>
        <translation>Unbekanntes Gerät</translation>
    </message>
    <message>
        <source>Unsupported Device</source>
        <translation>Nicht unterstütztes Gerät</translation>
    </message>
    <message>
        <source>The bootloader in the device is unsupported.
 Please, check for application updates</source>
        <translation>Der Bootloader im Gerät wird nicht unterstützt.
 Bitte suchen Sie nach einer neueren Programmversion</translation>
    </message>
    <message>
        <source>Unknown error.
 Please, check for application updates</source>
        <translation>Unbekannter Fehler.
 Bitte suchen Sie nach einer neueren Programmversion</translation>
    </message>
    <message>
        <source>Out of date</source>
        <translation>Veraltet</translation>
    </message>
    <message>
        <source>Current application in the device is not a bootloader.</source>
        <translation>Die laufende Anwendung im Gerät ist kein Bootloader.</translation>
    </message>
    <message>
        <source>The current quarnel version not supported this device</source>
        <translation>Diese Quarnel-Version unterstützt dieses Gerät nicht</translation>
    </message>
    <message>
        <source>The device profile %1 has problems:
%2
Devices are compared as if those lines were not there.</source>
        <translation>Das Geräteprofil %1 hat Fehler:
%2
Geräte werden verglichen, als stünden diese Zeilen nicht darin.</translation>
    </message>
    <message>
        <source>The device profile %1 has problems:
%2
The station writes only boards that a profile without problems accepts. Correct the profile and open the station again, or check &quot;Any device (no profile check)&quot; to write every device that answers.</source>
        <translation>Das Geräteprofil %1 hat Fehler:
%2
Die Station schreibt nur Platinen, die ein fehlerfreies Profil annimmt. Korrigieren Sie das Profil und öffnen Sie die Station erneut, oder wählen Sie „Jedes Gerät (keine Profilprüfung)“, um jedes Gerät zu schreiben, das antwortet.</translation>
    </message>
    <message>
        <source>Do you want to start update device?</source>
        <translation>Möchten Sie das Gerät jetzt aktualisieren?</translation>
    </message>
    <message>
        <source>Write successful. Would you like to run application ?</source>
        <translation>Schreiben erfolgreich. Möchten Sie die Anwendung starten?</translation>
    </message>
    <message>
        <source>Process in progress. Do you really want to close connection?</source>
        <translation>Vorgang läuft. Möchten Sie die Verbindung wirklich trennen?</translation>
    </message>
    <message>
        <source>the board was changed during the run</source>
        <translation>die Platine wurde während des Laufs gewechselt</translation>
    </message>
    <message>
        <source>The release package %1 is refused: the check of %2 failed. Nothing of it will be written.</source>
        <translation>Das Release-Paket %1 wird abgelehnt: die Prüfung %2 ist fehlgeschlagen. Nichts davon wird geschrieben.</translation>
    </message>
</context>
<context>
    <name>ModbusException</name>
    <message>
        <source>ILLEGAL FUNCTION</source>
        <translation>UNZULÄSSIGE FUNKTION</translation>
    </message>
    <message>
        <source>ILLEGAL DATA ADDRESS</source>
        <translation>UNZULÄSSIGE DATENADRESSE</translation>
    </message>
    <message>
        <source>ILLEGAL DATA VALUE</source>
        <translation>UNZULÄSSIGER DATENWERT</translation>
    </message>
    <message>
        <source>SLAVE DEVICE FAILURE</source>
        <translation>FEHLER IM SLAVE-GERÄT</translation>
    </message>
    <message>
        <source>ACKNOWLEDGE</source>
        <translation>BESTÄTIGUNG</translation>
    </message>
    <message>
        <source>SLAVE DEVICE BUSY</source>
        <translation>SLAVE-GERÄT BESCHÄFTIGT</translation>
    </message>
    <message>
        <source>MEMORY PARITY ERROR</source>
        <translation>SPEICHER-PARITÄTSFEHLER</translation>
    </message>
    <message>
        <source>GATEWAY PATH UNAVAILABLE</source>
        <translation>GATEWAY-PFAD NICHT VERFÜGBAR</translation>
    </message>
    <message>
        <source>GATEWAY TARGET DEVICE FAILED TO RESPOND</source>
        <translation>GATEWAY-ZIELGERÄT ANTWORTET NICHT</translation>
    </message>
</context>
<context>
    <name>Package</name>
    <message>
        <source>version %1, signer %2</source>
        <translation>Version %1, Signierer %2</translation>
    </message>
    <message>
        <source>the product</source>
        <translation>des Produkts</translation>
    </message>
    <message>
        <source>the package file</source>
        <translation>der Paketdatei</translation>
    </message>
    <message>
        <source>the container (zip)</source>
        <translation>des Containers (ZIP)</translation>
    </message>
    <message>
        <source>the manifest</source>
        <translation>des Manifests</translation>
    </message>
    <message>
        <source>the signature</source>
        <translation>der Signatur</translation>
    </message>
    <message>
        <source>the firmware&apos;s digest</source>
        <translation>des Firmware-Hashwerts</translation>
    </message>
</context>
<context>
    <name>PortSearch</name>
    <message>
        <source>Searching</source>
        <translation>Suche läuft</translation>
    </message>
    <message>
        <source>The %1 is connected. </source>
        <translation>%1 ist verbunden. </translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Window will automatically close after %1 [s]</source>
        <translation>Das Fenster schließt sich automatisch in %1 [s]</translation>
    </message>
    <message>
        <source>Unable to find the %1 </source>
        <translation>%1 nicht gefunden </translation>
    </message>
    <message>
        <source>Please connect and powerup the %1 </source>
        <translation>Bitte %1 anschließen und einschalten </translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>Wiederholen</translation>
    </message>
</context>
<context>
    <name>PortSearchDialog</name>
    <message>
        <source>Port search details</source>
        <translation>Details der Portsuche</translation>
    </message>
    <message>
        <source>What the port search saw</source>
        <translation>Was die Portsuche gesehen hat</translation>
    </message>
</context>
<context>
    <name>PortSearchForm</name>
    <message>
        <source>Port Search</source>
        <translation>Portsuche</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Details</source>
        <translation>Details</translation>
    </message>
</context>
<context>
    <name>Profile</name>
    <message>
        <source>no section [%1]; did you mean %2?</source>
        <translation>kein Abschnitt [%1]; war %2 gemeint?</translation>
    </message>
    <message>
        <source>%1 and %2</source>
        <translation>%1 und %2</translation>
    </message>
    <message>
        <source>no section [%1] (the known ones are %2); its lines are not read</source>
        <translation>kein Abschnitt [%1] (bekannt sind %2); seine Zeilen werden nicht gelesen</translation>
    </message>
    <message>
        <source>no key %1 in %2; did you mean %3?</source>
        <translation>kein Schlüssel %1 in %2; war %3 gemeint?</translation>
    </message>
    <message>
        <source>no key %1 in %2; it belongs in %3</source>
        <translation>kein Schlüssel %1 in %2; er gehört nach %3</translation>
    </message>
    <message>
        <source>its key is %1</source>
        <translation>sein Schlüssel ist %1</translation>
    </message>
    <message>
        <source>its keys are %1 to %2</source>
        <translation>seine Schlüssel sind %1 bis %2</translation>
    </message>
    <message>
        <source>no key %1 in %2 (%3); the line is not read</source>
        <translation>kein Schlüssel %1 in %2 (%3); die Zeile wird nicht gelesen</translation>
    </message>
    <message>
        <source>the file starts with a UTF-32 byte-order mark</source>
        <translation>die Datei beginnt mit einer UTF-32-Bytereihenfolgemarke</translation>
    </message>
    <message>
        <source>the file starts with a UTF-16 byte-order mark</source>
        <translation>die Datei beginnt mit einer UTF-16-Bytereihenfolgemarke</translation>
    </message>
    <message>
        <source>the file holds NUL bytes</source>
        <translation>die Datei enthält NUL-Bytes</translation>
    </message>
    <message>
        <source>the file has no LF line ends</source>
        <translation>die Datei hat keine LF-Zeilenenden</translation>
    </message>
    <message>
        <source>line %1: %2</source>
        <translation>Zeile %1: %2</translation>
    </message>
    <message>
        <source>%1: it is not read as the text it may look like; its values read as its bytes say (missing keys as their defaults)</source>
        <translation>%1: sie wird nicht als der Text gelesen, nach dem sie aussehen mag; ihre Werte gelten, wie ihre Bytes sie angeben (fehlende Schlüssel mit ihren Vorgaben)</translation>
    </message>
    <message>
        <source>%1 has no closing ]; the lines below it stay in the section above</source>
        <translation>%1 hat keine schließende ]; die Zeilen darunter bleiben im Abschnitt darüber</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is neither a [section] header nor a key=value line</source>
        <translation>„%1“ ist weder ein [Abschnitt]-Kopf noch eine Zeile Schlüssel=Wert</translation>
    </message>
    <message>
        <source>%1 stands before any [section]; the line is not read</source>
        <translation>%1 steht vor jedem [Abschnitt]; die Zeile wird nicht gelesen</translation>
    </message>
    <message>
        <source>%1 is given again in %2; the value of line %3 is the one read</source>
        <translation>%1 ist in %2 erneut angegeben; gelesen wird der Wert aus Zeile %3</translation>
    </message>
    <message>
        <source>[Supported device] %1=%2 is not a number: it reads as 0, so %1 now accepts any value</source>
        <translation>[Supported device] %1=%2 ist keine Zahl: sie gilt als 0, also nimmt %1 jetzt jeden Wert an</translation>
    </message>
    <message>
        <source>and %1 more problems</source>
        <translation>und %1 weitere Fehler</translation>
    </message>
    <message>
        <source>no such file</source>
        <translation>keine solche Datei</translation>
    </message>
    <message>
        <source>not a regular file</source>
        <translation>keine gewöhnliche Datei</translation>
    </message>
    <message>
        <source>cannot be read: %1</source>
        <translation>kann nicht gelesen werden: %1</translation>
    </message>
    <message>
        <source>%1: without a profile every device that answers is accepted</source>
        <translation>%1: ohne Profil wird jedes Gerät angenommen, das antwortet</translation>
    </message>
    <message>
        <source>%1: it reads as a missing file, which accepts every device that answers</source>
        <translation>%1: sie gilt als fehlende Datei, die jedes Gerät annimmt, das antwortet</translation>
    </message>
    <message>
        <source>[Supported device] %1=%2 does not fit a 16-bit word (0 to 65535): it reads as its low 16 bits, %3, so %1 now accepts any value</source>
        <translation>[Supported device] %1=%2 passt in kein 16-Bit-Wort (0 bis 65535): es gelten nur die unteren 16 Bits, %3, also nimmt %1 jetzt jeden Wert an</translation>
    </message>
    <message>
        <source>[Supported device] %1=%2 does not fit a 16-bit word (0 to 65535): it reads as its low 16 bits, %3, which is compared instead</source>
        <translation>[Supported device] %1=%2 passt in kein 16-Bit-Wort (0 bis 65535): es gelten nur die unteren 16 Bits, %3, und mit ihnen wird verglichen</translation>
    </message>
    <message>
        <source>the file is %1 bytes, more than the %2 a profile may have</source>
        <translation>die Datei hat %1 Bytes, mehr als die %2, die ein Profil haben darf</translation>
    </message>
    <message>
        <source>[Supported device] gives no identification word to compare (every value is 0 or missing): every device that answers is accepted</source>
        <translation>[Supported device] nennt kein Kennungswort zum Vergleichen (jeder Wert ist 0 oder fehlt): jedes Gerät, das antwortet, wird angenommen</translation>
    </message>
</context>
<context>
    <name>QtWindows</name>
    <message>
        <source>there is no such file</source>
        <translation>die Datei gibt es nicht</translation>
    </message>
    <message>
        <source>it is not a regular file</source>
        <translation>sie ist keine gewöhnliche Datei</translation>
    </message>
    <message>
        <source>it cannot be read (permissions)</source>
        <translation>sie kann nicht gelesen werden (Berechtigungen)</translation>
    </message>
    <message>
        <source>The firmware file cannot be used: %1</source>
        <translation>Die Firmware-Datei kann nicht verwendet werden: %1</translation>
    </message>
    <message>
        <source>The file %1 is no longer there; it is taken off the recent files.</source>
        <translation>Die Datei %1 ist nicht mehr vorhanden; sie wird aus den zuletzt geöffneten Dateien entfernt.</translation>
    </message>
</context>
<context>
    <name>Station</name>
    <message>
        <source>%1: the adapter is gone</source>
        <translation>%1: der Adapter ist fort</translation>
    </message>
    <message>
        <source>waiting</source>
        <translation>wartet</translation>
    </message>
    <message>
        <source>the board answers but its bootloader does not run after %1 s</source>
        <translation>die Platine antwortet, aber ihr Bootloader läuft nach %L1 s nicht</translation>
    </message>
    <message>
        <source>erasing the flash</source>
        <translation>löscht den Flash</translation>
    </message>
    <message>
        <source>searching</source>
        <translation>sucht</translation>
    </message>
    <message>
        <source>nothing answers</source>
        <translation>nichts antwortet</translation>
    </message>
    <message>
        <source>cannot be opened: %1</source>
        <translation>kann nicht geöffnet werden: %1</translation>
    </message>
    <message>
        <source>connecting</source>
        <translation>verbindet</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>FAILED: %1</source>
        <translation>FEHLGESCHLAGEN: %1</translation>
    </message>
    <message>
        <source>OK, application started</source>
        <translation>OK, Anwendung gestartet</translation>
    </message>
    <message>
        <source>waiting for Start</source>
        <translation>wartet auf Start</translation>
    </message>
    <message>
        <source>Stopped</source>
        <translation>Angehalten</translation>
    </message>
    <message>
        <source>Stopped: the device profile %1 has problems</source>
        <translation>Angehalten: das Geräteprofil %1 hat Fehler</translation>
    </message>
    <message>
        <source>Running, board after board</source>
        <translation>Läuft, Platine für Platine</translation>
    </message>
    <message>
        <source>Running</source>
        <translation>Läuft</translation>
    </message>
    <message>
        <source>Stopped: %1</source>
        <translation>Angehalten: %1</translation>
    </message>
    <message>
        <source>%1 %</source>
        <translation>%L1 %</translation>
    </message>
    <message>
        <source>%1 s</source>
        <translation>%L1 s</translation>
    </message>
    <message>
        <source>The log %1: %2</source>
        <translation>Das Protokoll %1: %2</translation>
    </message>
    <message>
        <source>already written</source>
        <translation>bereits geschrieben</translation>
    </message>
    <message>
        <source>no log to look the board up in</source>
        <translation>kein Protokoll, in dem die Platine nachgeschlagen werden kann</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <comment>field: problem</comment>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>the address &quot;%1&quot; is no 32-bit number</source>
        <translation>die Adresse „%1“ ist keine 32-Bit-Zahl</translation>
    </message>
    <message>
        <source>the number&apos;s bytes run past the 32-bit address space</source>
        <translation>die Bytes der Nummer reichen über den 32-Bit-Adressraum hinaus</translation>
    </message>
    <message>
        <source>choose the counter file</source>
        <translation>die Zählerdatei wählen</translation>
    </message>
    <message>
        <source>choose the list file</source>
        <translation>die Listendatei wählen</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is no number (decimal or 0x hex)</source>
        <translation>„%1“ ist keine Zahl (dezimal oder 0x hex)</translation>
    </message>
    <message>
        <source>the counter %1 does not exist: give the number to start at</source>
        <translation>der Zähler %1 existiert nicht: die Nummer angeben, mit der er beginnt</translation>
    </message>
    <message>
        <source>%1 is a URL, but only a postgresql:// URL names a database</source>
        <translation>%1 ist eine URL, aber nur eine postgresql://-URL nennt eine Datenbank</translation>
    </message>
    <message>
        <source>it needs a log file to look the boards up in</source>
        <translation>es braucht eine Protokolldatei, in der die Platinen nachgeschlagen werden</translation>
    </message>
    <message>
        <source>the number&apos;s bytes at %1 would be written over the firmware file&apos;s own data (%2 has data at %3): put the number where the file leaves the memory blank, or check &quot;%4&quot;</source>
        <translation>die Bytes der Nummer bei %1 würden über die eigenen Daten der Firmware-Datei geschrieben (%2 hat Daten bei %3): die Nummer dorthin legen, wo die Datei den Speicher leer lässt, oder „%4“ ankreuzen</translation>
    </message>
    <message>
        <source>%1 is a plain firmware file, not a signed release package (.qpkg): nothing is written</source>
        <translation>%1 ist eine einfache Firmware-Datei, kein signiertes Release-Paket (.qpkg): es wird nichts geschrieben</translation>
    </message>
</context>
<context>
    <name>StationForm</name>
    <message>
        <source>Quarnel station</source>
        <translation>Quarnel-Station</translation>
    </message>
    <message>
        <source>Firmware file :</source>
        <translation>Firmware-Datei :</translation>
    </message>
    <message>
        <source>Started</source>
        <translation>Begonnen</translation>
    </message>
    <message>
        <source>Passed</source>
        <translation>Bestanden</translation>
    </message>
    <message>
        <source>Failed</source>
        <translation>Fehlgeschlagen</translation>
    </message>
    <message>
        <source>Yield</source>
        <translation>Ausbeute</translation>
    </message>
    <message>
        <source>Boards per hour</source>
        <translation>Platinen pro Stunde</translation>
    </message>
    <message>
        <source>Mean time per board</source>
        <translation>Mittlere Zeit pro Platine</translation>
    </message>
    <message>
        <source>Where every board&apos;s number comes from: a counter file holding the next number (--serial-counter), or a list file of one value a line used in order (--serial-list)</source>
        <translation>Woher die Nummer jeder Platine kommt: aus einer Zählerdatei mit der nächsten Nummer (--serial-counter) oder aus einer Listendatei mit einem Wert je Zeile, der Reihe nach verwendet (--serial-list)</translation>
    </message>
    <message>
        <source>None</source>
        <translation>Keine</translation>
    </message>
    <message>
        <source>Counter file</source>
        <translation>Zählerdatei</translation>
    </message>
    <message>
        <source>List file</source>
        <translation>Listendatei</translation>
    </message>
    <message>
        <source>The absolute address of the number, inside the flash or EEPROM window, decimal or 0x hex (--serial ADDRESS:BYTES:FORMAT)</source>
        <translation>Die absolute Adresse der Nummer, im Flash- oder EEPROM-Fenster, dezimal oder 0x hex (--serial ADDRESS:BYTES:FORMAT)</translation>
    </message>
    <message>
        <source>How many bytes (or ASCII digits) the number takes</source>
        <translation>Wie viele Bytes (oder ASCII-Ziffern) die Nummer belegt</translation>
    </message>
    <message>
        <source> bytes</source>
        <translation> Bytes</translation>
    </message>
    <message>
        <source>How the number is written: little-endian (le), big-endian (be) or zero-padded decimal digits (ascii)</source>
        <translation>Wie die Nummer geschrieben wird: Little-Endian (le), Big-Endian (be) oder Dezimalziffern mit führenden Nullen (ascii)</translation>
    </message>
    <message>
        <source>little-endian</source>
        <translation>Little-Endian</translation>
    </message>
    <message>
        <source>big-endian</source>
        <translation>Big-Endian</translation>
    </message>
    <message>
        <source>ASCII digits</source>
        <translation>ASCII-Ziffern</translation>
    </message>
    <message>
        <source>The counter file (--serial-counter FILE): made with Start and Step when it does not exist, shared by stations under a lock</source>
        <translation>Die Zählerdatei (--serial-counter FILE): mit Start und Schritt angelegt, wenn es sie nicht gibt, von Stationen unter einer Sperre geteilt</translation>
    </message>
    <message>
        <source>counter file</source>
        <translation>Zählerdatei</translation>
    </message>
    <message>
        <source>list file</source>
        <translation>Listendatei</translation>
    </message>
    <message>
        <source>...</source>
        <translation>...</translation>
    </message>
    <message>
        <source>Choose the file</source>
        <translation>Datei wählen</translation>
    </message>
    <message>
        <source>The first number of a new counter (--serial-start N); a counter that exists goes on from where it stands</source>
        <translation>Die erste Nummer eines neuen Zählers (--serial-start N); ein vorhandener Zähler zählt von seinem Stand weiter</translation>
    </message>
    <message>
        <source>The step of a new counter (--serial-step K, 1 when empty); an existing counter&apos;s own step</source>
        <translation>Die Schrittweite eines neuen Zählers (--serial-step K, leer: 1); bei einem vorhandenen Zähler dessen eigene</translation>
    </message>
    <message>
        <source>Look every board up in the log by its VendorId, Model and SerialNo: one that already passed with this firmware is left as it is, shown as &quot;already written&quot;; nothing is written to it and no number taken</source>
        <translation>Jede Platine im Protokoll nach VendorId, Model und SerialNo nachschlagen: eine, die mit dieser Firmware schon bestanden hat, bleibt, wie sie ist, und wird als „bereits geschrieben“ gezeigt; es wird nichts auf sie geschrieben und keine Nummer vergeben</translation>
    </message>
    <message>
        <source>&amp;Open...</source>
        <translation>Ö&amp;ffnen...</translation>
    </message>
    <message>
        <source>&amp;Start</source>
        <translation>&amp;Start</translation>
    </message>
    <message>
        <source>S&amp;top</source>
        <translation>S&amp;topp</translation>
    </message>
    <message>
        <source>Settin&amp;gs</source>
        <translation>Einstellun&amp;gen</translation>
    </message>
    <message>
        <source>Shows or hides the settings of the next start</source>
        <translation>Zeigt oder verbirgt die Einstellungen für den nächsten Start</translation>
    </message>
    <message>
        <source>&amp;Board after board</source>
        <translation>&amp;Platine für Platine</translation>
    </message>
    <message>
        <source>S&amp;ettle [s] :</source>
        <translation>R&amp;uhezeit [s] :</translation>
    </message>
    <message>
        <source>&amp;Log file :</source>
        <translation>Pr&amp;otokolldatei :</translation>
    </message>
    <message>
        <source>The log&apos;s file, or the PostgreSQL URL; empty: no log. Its name says its kind: a name ending in .sqlite or .db is an SQLite file (a row of its units table per board), postgresql://user@host:port/dbname a PostgreSQL database shared by many stations, any other name a JSON-lines file (one record a line). A password in the URL is used for the start it is given at but never kept: the settings keep the URL without it, so give it in ~/.pgpass or PGPASSWORD for the starts after.</source>
        <translation>Die Datei des Protokolls oder die PostgreSQL-URL; leer: kein Protokoll. Ihr Name sagt ihre Art: ein Name auf .sqlite oder .db ist eine SQLite-Datei (eine Zeile ihrer Tabelle units je Platine), postgresql://benutzer@host:port/dbname eine PostgreSQL-Datenbank, die viele Stationen teilen, jeder andere Name eine JSON-Lines-Datei (ein Datensatz je Zeile). Ein Passwort in der URL gilt für den Start, bei dem es angegeben wird, wird aber nie behalten: Die Einstellungen behalten die URL ohne es; für die späteren Starts gehört es in ~/.pgpass oder PGPASSWORD.</translation>
    </message>
    <message>
        <source>Choose the log file</source>
        <translation>Die Protokolldatei wählen</translation>
    </message>
    <message>
        <source>S&amp;kip boards already written</source>
        <translation>Bereits geschriebene Platinen ü&amp;berspringen</translation>
    </message>
    <message>
        <source>&amp;Erase all first</source>
        <translation>Zuerst alles &amp;löschen</translation>
    </message>
    <message>
        <source>&amp;Verify every page</source>
        <translation>Jede Seite pr&amp;üfen</translation>
    </message>
    <message>
        <source>&amp;Write even if the file holds data no memory takes</source>
        <translation>Auch schreiben, &amp;wenn die Datei Daten enthält, die kein Speicher aufnimmt</translation>
    </message>
    <message>
        <source>&amp;Any device (no profile check)</source>
        <translation>&amp;Jedes Gerät (keine Profilprüfung)</translation>
    </message>
    <message>
        <source>&amp;Number per board :</source>
        <translation>&amp;Nummer je Platine :</translation>
    </message>
    <message>
        <source>at a&amp;ddress :</source>
        <translation>an A&amp;dresse :</translation>
    </message>
    <message>
        <source>&amp;File :</source>
        <translation>D&amp;atei :</translation>
    </message>
    <message>
        <source>Sta&amp;rt :</source>
        <translation>Sta&amp;rt :</translation>
    </message>
    <message>
        <source>Ste&amp;p :</source>
        <translation>S&amp;chritt :</translation>
    </message>
    <message>
        <source>Already written</source>
        <translation>Bereits geschrieben</translation>
    </message>
    <message>
        <source>&amp;Quit</source>
        <translation>&amp;Beenden</translation>
    </message>
    <message>
        <source>&amp;About</source>
        <translation>Ü&amp;ber</translation>
    </message>
    <message>
        <source>Also over the f&amp;ile&apos;s data</source>
        <translation>Au&amp;ch über die Daten der Datei</translation>
    </message>
    <message>
        <source>Write the number even where the firmware file has data of its own (--serial-over-data); unchecked, such a place is refused before the first board</source>
        <translation>Die Nummer auch dort schreiben, wo die Firmware-Datei eigene Daten hat (--serial-over-data); ohne Haken wird eine solche Stelle vor der ersten Platine abgelehnt</translation>
    </message>
    <message>
        <source>The list file (--serial-list FILE): one value a line, decimal or 0x hex, each once; FILE.state holds the numbers given, which must stay at the list&apos;s top in that order</source>
        <translation>Die Listendatei (--serial-list FILE): ein Wert je Zeile, dezimal oder 0x hex, jeder einmal; FILE.state hält die vergebenen Nummern fest, die in dieser Reihenfolge oben in der Liste stehen bleiben müssen</translation>
    </message>
    <message>
        <source>Signed releases onl&amp;y</source>
        <translation>Nur s&amp;ignierte Releases</translation>
    </message>
    <message>
        <source>Write only a release package (.qpkg) signed by a key of the trusted-keys folder: a plain firmware file, or a package whose signature no trusted key made, is refused before the first board</source>
        <translation>Nur ein Release-Paket (.qpkg) schreiben, das mit einem Schlüssel aus dem Ordner der vertrauenswürdigen Schlüssel signiert ist: eine einfache Firmware-Datei oder ein Paket, dessen Signatur von keinem vertrauenswürdigen Schlüssel stammt, wird vor der ersten Platine abgelehnt</translation>
    </message>
    <message>
        <source>Station na&amp;me :</source>
        <translation>Stationsna&amp;me :</translation>
    </message>
    <message>
        <source>The station&apos;s name in every record of the log (--station-name), so that the records of a line&apos;s stations can be told apart; empty: the host name</source>
        <translation>Der Name der Station in jedem Datensatz des Protokolls (--station-name), damit sich die Datensätze der Stationen einer Linie unterscheiden lassen; leer: der Hostname</translation>
    </message>
</context>
<context>
    <name>StationTile</name>
    <message>
        <source>Flash write</source>
        <translation>Flash schreiben</translation>
    </message>
    <message>
        <source>EEPROM write</source>
        <translation>EEPROM schreiben</translation>
    </message>
    <message>
        <source>Flash verify</source>
        <translation>Flash prüfen</translation>
    </message>
    <message>
        <source>EEPROM verify</source>
        <translation>EEPROM prüfen</translation>
    </message>
    <message>
        <source>%1: %2 of %3 pages</source>
        <translation>%1: %2 von %3 Seiten</translation>
    </message>
    <message>
        <source>The board was not written.</source>
        <translation>Die Platine wurde nicht geschrieben.</translation>
    </message>
</context>
<context>
    <name>StationWindow</name>
    <message>
        <source>%1 s</source>
        <translation>%L1 s</translation>
    </message>
    <message>
        <source>serial %1</source>
        <translation>Seriennummer %1</translation>
    </message>
    <message>
        <source>number %1</source>
        <translation>Nummer %1</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>FAILED</source>
        <translation>FEHLGESCHLAGEN</translation>
    </message>
    <message>
        <source>Counter file</source>
        <translation>Zählerdatei</translation>
    </message>
    <message>
        <source>List file</source>
        <translation>Listendatei</translation>
    </message>
    <message>
        <source>already written</source>
        <translation>bereits geschrieben</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Datei</translation>
    </message>
    <message>
        <source>&amp;Station</source>
        <translation>&amp;Station</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Hilfe</translation>
    </message>
    <message>
        <source>Log file</source>
        <translation>Protokolldatei</translation>
    </message>
    <message>
        <source>JSON-lines files (*.jsonl);;SQLite files (*.sqlite *.db);;All files (*)</source>
        <translation>JSON-Lines-Dateien (*.jsonl);;SQLite-Dateien (*.sqlite *.db);;Alle Dateien (*)</translation>
    </message>
    <message>
        <source>a JSON-lines file</source>
        <translation>eine JSON-Lines-Datei</translation>
    </message>
    <message>
        <source>an SQLite file</source>
        <translation>eine SQLite-Datei</translation>
    </message>
    <message>
        <source>a PostgreSQL database</source>
        <translation>eine PostgreSQL-Datenbank</translation>
    </message>
    <message>
        <source>A board is being written. Stop it and close?</source>
        <translation>Eine Platine wird geschrieben. Anhalten und schließen?</translation>
    </message>
    <message>
        <source>%1 boards are being written. Stop them and close?</source>
        <translation>%1 Platinen werden geschrieben. Alle anhalten und schließen?</translation>
    </message>
    <message>
        <source>&amp;Stop and close</source>
        <translation>&amp;Stoppen und schließen</translation>
    </message>
</context>
<context>
    <name>UnitLog</name>
    <message>
        <source>cannot open the log %1: %2</source>
        <translation>das Protokoll %1 kann nicht geöffnet werden: %2</translation>
    </message>
    <message>
        <source>cannot write the log %1: %2</source>
        <translation>das Protokoll %1 kann nicht geschrieben werden: %2</translation>
    </message>
    <message>
        <source>it is not open</source>
        <translation>es ist nicht geöffnet</translation>
    </message>
    <message>
        <source>cannot write the log %1: %2%3</source>
        <translation>das Protokoll %1 kann nicht geschrieben werden: %2%3</translation>
    </message>
    <message>
        <source> (and it could not be cut back to %1 bytes: %2)</source>
        <translation> (und es konnte nicht auf %1 Bytes zurückgekürzt werden: %2)</translation>
    </message>
    <message>
        <source>expected postgresql://user@host:port/dbname</source>
        <translation>erwartet postgresql://user@host:port/dbname</translation>
    </message>
    <message>
        <source>cannot look the board up in the log %1: %2</source>
        <translation>die Platine kann im Protokoll %1 nicht nachgeschlagen werden: %2</translation>
    </message>
    <message>
        <source>cannot read %1: %2</source>
        <translation>%1 kann nicht gelesen werden: %2</translation>
    </message>
    <message>
        <source>cannot look boards up in %1: it is no file that can be read back</source>
        <translation>in %1 können keine Platinen nachgeschlagen werden: es ist keine Datei, die sich zurücklesen lässt</translation>
    </message>
    <message>
        <source>records wait in the spool %1: %2, as the log %3 did not take them (%4); the next station on this log commits them</source>
        <translation>Datensätze warten im Zwischenspeicher %1: %2, da das Protokoll %3 sie nicht angenommen hat (%4); die nächste Station an diesem Protokoll überträgt sie</translation>
    </message>
    <message>
        <source>cannot write the log %1: it is not open</source>
        <translation>das Protokoll %1 kann nicht geschrieben werden: es ist nicht geöffnet</translation>
    </message>
    <message>
        <source>cannot make the folder %1 for the spool of the log %2</source>
        <translation>der Ordner %1 für den Zwischenspeicher des Protokolls %2 kann nicht angelegt werden</translation>
    </message>
    <message>
        <source>the spool %1 of the log %2 is in use by another station</source>
        <translation>der Zwischenspeicher %1 des Protokolls %2 wird von einer anderen Station benutzt</translation>
    </message>
    <message>
        <source>it cannot be put into WAL mode (%1)</source>
        <translation>es lässt sich nicht in den WAL-Modus setzen (%1)</translation>
    </message>
    <message>
        <source>its table units cannot take a board&apos;s record: %1</source>
        <translation>seine Tabelle units nimmt keinen Platinendatensatz an: %1</translation>
    </message>
    <message>
        <source>%1 failed</source>
        <translation>%1 fehlgeschlagen</translation>
    </message>
    <message>
        <source>connecting</source>
        <translation>Verbindungsaufbau</translation>
    </message>
    <message>
        <source>check that the server runs and is reached at that host and port, that the database and the role exist, and the password (~/.pgpass, PGPASSWORD)</source>
        <translation>prüfen Sie, ob der Server läuft und unter diesem Host und Port erreichbar ist, ob die Datenbank und die Rolle existieren, und das Passwort (~/.pgpass, PGPASSWORD)</translation>
    </message>
    <message>
        <source>check that the file&apos;s folder exists and may be written</source>
        <translation>prüfen Sie, ob der Ordner der Datei existiert und beschrieben werden darf</translation>
    </message>
    <message>
        <source>making its table units</source>
        <translation>Anlegen seiner Tabelle units</translation>
    </message>
    <message>
        <source>check that the role may create tables in the database, or have the database&apos;s owner start the first station</source>
        <translation>prüfen Sie, ob die Rolle in der Datenbank Tabellen anlegen darf, oder lassen Sie den Eigentümer der Datenbank die erste Station starten</translation>
    </message>
    <message>
        <source>adding the columns of a release package to its table units</source>
        <translation>Ergänzen der Spalten eines Release-Pakets in seiner Tabelle units</translation>
    </message>
    <message>
        <source>check that the role may alter the table, or have the table&apos;s owner start the first station of this version</source>
        <translation>prüfen Sie, ob die Rolle die Tabelle ändern darf, oder lassen Sie den Eigentümer der Tabelle die erste Station dieser Version starten</translation>
    </message>
    <message>
        <source>check that the file may be written</source>
        <translation>prüfen Sie, ob die Datei geschrieben werden darf</translation>
    </message>
</context>
</TS>
