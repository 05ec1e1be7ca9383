<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name>tavio::Dates</name>
    <message>
        <source>Invalid argument to date encode</source>
        <translation>Ungültiges Argument für die Datumskodierung</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is not a valid date</source>
        <translation>„%1“ ist kein gültiges Datum</translation>
    </message>
</context>
<context>
    <name>tavio::Errors</name>
    <message>
        <source>File not found</source>
        <translation>Datei nicht gefunden</translation>
    </message>
    <message>
        <source>Invalid filename</source>
        <translation>Ungültiger Dateiname</translation>
    </message>
    <message>
        <source>Too many open files</source>
        <translation>Zu viele offene Dateien</translation>
    </message>
    <message>
        <source>File access denied</source>
        <translation>Dateizugriff verweigert</translation>
    </message>
    <message>
        <source>Invalid drive</source>
        <translation>Ungültiges Laufwerk</translation>
    </message>
    <message>
        <source>Read beyond end of file</source>
        <translation>Lesen über das Dateiende hinaus</translation>
    </message>
    <message>
        <source>Disk full</source>
        <translation>Datenträger voll</translation>
    </message>
    <message>
        <source>I/O error %1</source>
        <translation>E/A-Fehler %1</translation>
    </message>
    <message>
        <source>List index out of bounds</source>
        <translation>Listenindex außerhalb des gültigen Bereichs</translation>
    </message>
    <message>
        <source>Unable to insert a line</source>
        <translation>Zeile kann nicht eingefügt werden</translation>
    </message>
    <message>
        <source>Out of memory</source>
        <translation>Nicht genügend Arbeitsspeicher</translation>
    </message>
    <message>
        <source>Unable to write to %1</source>
        <translation>In %1 kann nicht geschrieben werden</translation>
    </message>
    <message>
        <source>%1 is a directory</source>
        <translation>%1 ist ein Ordner</translation>
    </message>
    <message>
        <source>%1 is not an ordinary file</source>
        <translation>%1 ist keine gewöhnliche Datei</translation>
    </message>
    <message>
        <source>%1 stayed locked by another program saving it; nothing was read or written. Please try again in a moment</source>
        <translation>%1 blieb von einem anderen Programm, das sie speichert, gesperrt; nichts wurde gelesen oder geschrieben. Bitte versuchen Sie es gleich noch einmal</translation>
    </message>
</context>
<context>
    <name>tavio::EventStore</name>
    <message>
        <source>%1 is the data file itself; the calendar must go to a file of its own</source>
        <translation>%1 ist die Datendatei selbst; der Kalender braucht eine eigene Datei</translation>
    </message>
    <message>
        <source>%1 is a backup of the data file; the calendar must go to a file of its own</source>
        <translation>%1 ist eine Sicherung der Datendatei; der Kalender braucht eine eigene Datei</translation>
    </message>
    <message>
        <source>%1 is not an iCalendar file; it was left as it is, and no calendar written</source>
        <translation>%1 ist keine iCalendar-Datei; sie blieb, wie sie ist, und es wurde kein Kalender geschrieben</translation>
    </message>
</context>
<context>
    <name>tavio::Events</name>
    <message>
        <source>The event &apos;%1&apos; cannot be saved: %2</source>
        <translation>Das Ereignis „%1“ kann nicht gespeichert werden: %2</translation>
    </message>
    <message>
        <source>its description is longer than %1 characters</source>
        <translation>seine Beschreibung ist länger als %1 Zeichen</translation>
    </message>
    <message>
        <source>the data file has no place for the character U+%1</source>
        <translation>die Datendatei kann das Zeichen U+%1 nicht aufnehmen</translation>
    </message>
</context>
<context>
    <name>tavio::Listing</name>
    <message>
        <source>today</source>
        <translation>heute</translation>
    </message>
    <message>
        <source>tomorrow</source>
        <translation>morgen</translation>
    </message>
    <message>
        <source>yesterday</source>
        <translation>gestern</translation>
    </message>
    <message numerus="yes">
        <source>in %1 days</source>
        <translation>
            <numerusform>in %1 Tag</numerusform>
            <numerusform>in %1 Tagen</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1 days ago</source>
        <translation>
            <numerusform>vor %1 Tag</numerusform>
            <numerusform>vor %1 Tagen</numerusform>
        </translation>
    </message>
    <message>
        <source>1 year</source>
        <translation>1 Jahr</translation>
    </message>
    <message numerus="yes">
        <source>%n years</source>
        <translation>
            <numerusform>%n Jahr</numerusform>
            <numerusform>%n Jahre</numerusform>
        </translation>
    </message>
    <message>
        <source>1 anniversary</source>
        <translation>1 Jahrestag</translation>
    </message>
    <message numerus="yes">
        <source>%n anniversaries</source>
        <translation>
            <numerusform>%n Jahrestag</numerusform>
            <numerusform>%n Jahrestage</numerusform>
        </translation>
    </message>
    <message>
        <source>%1 today</source>
        <translation>%1 heute</translation>
    </message>
    <message numerus="yes">
        <source>%1 in the next %n days</source>
        <translation>
            <numerusform>%1 am nächsten Tag</numerusform>
            <numerusform>%1 in den nächsten %n Tagen</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>and %n more</source>
        <translation>
            <numerusform>und %n weiterer</numerusform>
            <numerusform>und %n weitere</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>tavio::Reminders</name>
    <message numerus="yes">
        <source>Anniversaries: %n days ahead</source>
        <translation>
            <numerusform>Jahrestage: %n Tag im Voraus</numerusform>
            <numerusform>Jahrestage: %n Tage im Voraus</numerusform>
        </translation>
    </message>
    <message>
        <source>Anniversary Reminder</source>
        <translation>Erinnerung an Jahrestage</translation>
    </message>
    <message>
        <source>Today</source>
        <translation>Heute</translation>
    </message>
    <message>
        <source>Tomorrow</source>
        <translation>Morgen</translation>
    </message>
    <message numerus="yes">
        <source>%1 days to event</source>
        <translation>
            <numerusform>%1 Tag bis zum Ereignis</numerusform>
            <numerusform>%1 Tage bis zum Ereignis</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>tavio::Sync</name>
    <message>
        <source>%1: no CardDAV server answers there</source>
        <translation>%1: Dort antwortet kein CardDAV-Server</translation>
    </message>
    <message>
        <source>%1: the server names no address books of the user (no addressbook-home-set)</source>
        <translation>%1: Der Server nennt keine Adressbücher des Benutzers (kein addressbook-home-set)</translation>
    </message>
    <message>
        <source>%1: the address books could not be listed</source>
        <translation>%1: Die Adressbücher ließen sich nicht auflisten</translation>
    </message>
    <message>
        <source>%1 at %2; the address books there: %3.</source>
        <translation>%1 unter %2; die Adressbücher dort: %3.</translation>
    </message>
    <message>
        <source>Name the address book to read</source>
        <translation>Nennen Sie das zu lesende Adressbuch</translation>
    </message>
    <message>
        <source>No address book named %1</source>
        <translation>Kein Adressbuch namens %1</translation>
    </message>
    <message>
        <source>none</source>
        <translation>keine</translation>
    </message>
    <message>
        <source>%1: the calendar kept changing while it was synced; try again later</source>
        <translation>%1: Der Kalender änderte sich während der Synchronisierung immer wieder; versuchen Sie es später noch einmal</translation>
    </message>
    <message>
        <source>The password command did not run to its end.</source>
        <translation>Der Passwortbefehl lief nicht bis zu seinem Ende.</translation>
    </message>
    <message>
        <source>The password command failed (exit status %1).</source>
        <translation>Der Passwortbefehl ist fehlgeschlagen (Exit-Status %1).</translation>
    </message>
    <message>
        <source>The password command printed no password.</source>
        <translation>Der Passwortbefehl hat kein Passwort ausgegeben.</translation>
    </message>
    <message>
        <source>No desktop Secret Service answers to keep the password in (%1). Give --password-command instead: a command that prints the password.</source>
        <translation>Kein Secret Service des Desktops antwortet, um das Passwort darin aufzubewahren (%1). Geben Sie stattdessen --password-command an: einen Befehl, der das Passwort ausgibt.</translation>
    </message>
    <message>
        <source>The password could not be stored in the desktop&apos;s Secret Service (%1). Give --password-command instead: a command that prints the password.</source>
        <translation>Das Passwort ließ sich nicht im Secret Service des Desktops speichern (%1). Geben Sie stattdessen --password-command an: einen Befehl, der das Passwort ausgibt.</translation>
    </message>
    <message>
        <source>The password could not be read from the desktop&apos;s Secret Service (%1); set up the account again.</source>
        <translation>Das Passwort ließ sich nicht aus dem Secret Service des Desktops lesen (%1); richten Sie das Konto neu ein.</translation>
    </message>
    <message>
        <source>The password could not be removed from the desktop&apos;s Secret Service (%1).</source>
        <translation>Das Passwort ließ sich nicht aus dem Secret Service des Desktops entfernen (%1).</translation>
    </message>
    <message>
        <source> (the user name or password was refused)</source>
        <translation> (Benutzername oder Passwort wurden abgelehnt)</translation>
    </message>
    <message>
        <source> (forbidden)</source>
        <translation> (verboten)</translation>
    </message>
    <message>
        <source> (not found)</source>
        <translation> (nicht gefunden)</translation>
    </message>
    <message>
        <source> (a server error)</source>
        <translation> (ein Serverfehler)</translation>
    </message>
    <message>
        <source>%1: not a valid URL</source>
        <translation>%1: keine gültige URL</translation>
    </message>
    <message>
        <source>%1: only https:// URLs can be synced</source>
        <translation>%1: Nur https://-URLs lassen sich synchronisieren</translation>
    </message>
    <message>
        <source>%1: plain http:// is refused except to this computer (a loopback address); use https://</source>
        <translation>%1: Einfaches http:// wird außer zu diesem Computer (einer Loopback-Adresse) abgelehnt; verwenden Sie https://</translation>
    </message>
    <message>
        <source>%1: not on %2, the server the password is for; nothing was sent there</source>
        <translation>%1: nicht auf %2, dem Server, für den das Passwort gilt; dorthin wurde nichts gesendet</translation>
    </message>
    <message>
        <source>the server&apos;s certificate does not verify (%1); its SHA-256 fingerprint is %2</source>
        <translation>Das Zertifikat des Servers lässt sich nicht prüfen (%1); sein SHA-256-Fingerabdruck ist %2</translation>
    </message>
    <message>
        <source>the server&apos;s certificate has changed: its SHA-256 fingerprint is %1, which differs from the one trusted (TrustedCertificate=%2)</source>
        <translation>Das Zertifikat des Servers hat sich geändert: Sein SHA-256-Fingerabdruck ist %1 und weicht von dem ab, dem vertraut wird (TrustedCertificate=%2)</translation>
    </message>
    <message>
        <source>the server sent more than %1 MB</source>
        <translation>Der Server hat mehr als %1 MB gesendet</translation>
    </message>
    <message>
        <source>%1: the sync was cancelled</source>
        <translation>%1: Die Synchronisierung wurde abgebrochen</translation>
    </message>
    <message>
        <source>the sync was cancelled</source>
        <translation>Die Synchronisierung wurde abgebrochen</translation>
    </message>
    <message>
        <source>no answer within %1 seconds</source>
        <translation>keine Antwort innerhalb von %1 Sekunden</translation>
    </message>
    <message>
        <source>no complete answer within %1 seconds</source>
        <translation>keine vollständige Antwort innerhalb von %1 Sekunden</translation>
    </message>
    <message>
        <source>%1: the answer was cut short</source>
        <translation>%1: Die Antwort brach vorzeitig ab</translation>
    </message>
    <message>
        <source>%1: the server names %2, on another host or scheme; not followed, so that the password stays with %3</source>
        <translation>%1: der Server nennt %2, auf einem anderen Host oder mit einem anderen Schema; nicht gefolgt, damit das Passwort bei %3 bleibt</translation>
    </message>
    <message>
        <source>%1: redirected to %2, another host or scheme; not followed, so that the password stays with %3</source>
        <translation>%1: umgeleitet zu %2, einem anderen Host oder Schema; nicht gefolgt, damit das Passwort bei %3 bleibt</translation>
    </message>
    <message>
        <source>%1: too many redirects</source>
        <translation>%1: zu viele Umleitungen</translation>
    </message>
    <message>
        <source>%1: no CalDAV server answers there</source>
        <translation>%1: Dort antwortet kein CalDAV-Server</translation>
    </message>
    <message>
        <source>%1: the server names no calendars of the user (no calendar-home-set)</source>
        <translation>%1: Der Server nennt keine Kalender des Benutzers (kein calendar-home-set)</translation>
    </message>
    <message>
        <source>%1: the calendars could not be listed</source>
        <translation>%1: Die Kalender ließen sich nicht auflisten</translation>
    </message>
    <message>
        <source>No calendar named %1 at %2; the calendars there: %3.</source>
        <translation>Kein Kalender namens %1 unter %2; die Kalender dort: %3.</translation>
    </message>
    <message>
        <source>%1: no calendar could be made there</source>
        <translation>%1: Dort ließ sich kein Kalender anlegen</translation>
    </message>
    <message>
        <source>malformed XML (%1 at line %2)</source>
        <translation>fehlerhaftes XML (%1 in Zeile %2)</translation>
    </message>
    <message>
        <source>the answer is no WebDAV multistatus</source>
        <translation>Die Antwort ist kein WebDAV-Multistatus</translation>
    </message>
    <message>
        <source>%1: %2 of the %3 events the last sync saw there are gone; nothing was removed here</source>
        <translation>%1: %2 der %3 Ereignisse, die die letzte Synchronisierung dort sah, sind verschwunden; hier wurde nichts entfernt</translation>
    </message>
</context>
<context>
    <name>tavio::widgets::MessageBoxes</name>
    <message>
        <source>&amp;OK</source>
        <translation>&amp;OK</translation>
    </message>
    <message>
        <source>Anniversaries</source>
        <translation>Jahrestage</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Warnung</translation>
    </message>
    <message>
        <source>Information</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>Unknown error</source>
        <translation>Unbekannter Fehler</translation>
    </message>
</context>
<context>
    <name>tavio::widgets::MonthGrid</name>
    <message>
        <source>dddd d MMMM yyyy</source>
        <extracomment>How a screen reader reads a day of the calendar: a QDate format, as in &quot;Saturday 14 June 1997&quot;.</extracomment>
        <translation>dddd, d. MMMM yyyy</translation>
    </message>
    <message>
        <source>Sun</source>
        <translation>So</translation>
    </message>
    <message>
        <source>Mon</source>
        <translation>Mo</translation>
    </message>
    <message>
        <source>Tue</source>
        <translation>Di</translation>
    </message>
    <message>
        <source>Wed</source>
        <translation>Mi</translation>
    </message>
    <message>
        <source>Thu</source>
        <translation>Do</translation>
    </message>
    <message>
        <source>Fri</source>
        <translation>Fr</translation>
    </message>
    <message>
        <source>Sat</source>
        <translation>Sa</translation>
    </message>
</context>
<context>
    <name>tavio::windows::ExportDialog</name>
    <message>
        <source>&amp;Keep this file up to date</source>
        <translation>Datei &amp;aktuell halten</translation>
    </message>
    <message>
        <source>Export to calendar</source>
        <translation>In Kalender exportieren</translation>
    </message>
    <message>
        <source>Rewrite the file after every change of the list, for a calendar that subscribes to it</source>
        <translation>Die Datei nach jeder Änderung der Liste neu schreiben, für einen Kalender, der sie abonniert</translation>
    </message>
    <message>
        <source>&amp;Browse…</source>
        <translation>&amp;Durchsuchen…</translation>
    </message>
    <message>
        <source>&amp;Export</source>
        <translation>&amp;Exportieren</translation>
    </message>
    <message>
        <source>Calendar &amp;file:</source>
        <translation>&amp;Kalenderdatei:</translation>
    </message>
    <message>
        <source>Calendars (*.ics);;All files (*)</source>
        <translation>Kalender (*.ics);;Alle Dateien (*)</translation>
    </message>
    <message>
        <source>1 event was written to %1.</source>
        <translation>1 Ereignis wurde nach %1 geschrieben.</translation>
    </message>
    <message>
        <source>%1 events were written to %2.</source>
        <translation>%1 Ereignisse wurden nach %2 geschrieben.</translation>
    </message>
    <message>
        <source>Left out, as their dates are outside the range this program can export: %1.</source>
        <translation>Ausgelassen, da ihr Datum außerhalb des Bereichs liegt, den dieses Programm exportieren kann: %1.</translation>
    </message>
    <message>
        <source>It will be rewritten after every change of the list.</source>
        <translation>Sie wird nach jeder Änderung der Liste neu geschrieben.</translation>
    </message>
</context>
<context>
    <name>tavio::windows::ImportPreview</name>
    <message>
        <source>Import from contacts: %1</source>
        <translation>Aus Kontakten importieren: %1</translation>
    </message>
    <message>
        <source>Events found</source>
        <translation>Gefundene Ereignisse</translation>
    </message>
    <message>
        <source>Line %1: %2</source>
        <translation>Zeile %1: %2</translation>
    </message>
    <message>
        <source>… and %1 more.</source>
        <translation>… und %1 weitere.</translation>
    </message>
    <message>
        <source>Nothing was skipped.</source>
        <translation>Nichts wurde übersprungen.</translation>
    </message>
    <message>
        <source>Skipped (%1):</source>
        <translation>Übersprungen (%1):</translation>
    </message>
    <message>
        <source>&amp;Import</source>
        <translation>&amp;Importieren</translation>
    </message>
    <message>
        <source>1 event found</source>
        <translation>1 Ereignis gefunden</translation>
    </message>
    <message>
        <source>%1 events found</source>
        <translation>%1 Ereignisse gefunden</translation>
    </message>
    <message>
        <source>on 1 card</source>
        <translation>auf 1 Karte</translation>
    </message>
    <message>
        <source>on %1 cards</source>
        <translation>auf %1 Karten</translation>
    </message>
    <message>
        <source>%1 %2, %3 already in the list; %4 ticked to be added.</source>
        <translation>%1 %2, %3 schon in der Liste; %4 zum Hinzufügen angekreuzt.</translation>
    </message>
</context>
<context>
    <name>tavio::windows::ImportRowsModel</name>
    <message>
        <source>The list has this event already.</source>
        <translation>Die Liste enthält dieses Ereignis schon.</translation>
    </message>
    <message>
        <source>d MMMM</source>
        <translation>d. MMMM</translation>
    </message>
    <message>
        <source>(no year)</source>
        <translation>(ohne Jahr)</translation>
    </message>
    <message>
        <source>%1 (in the list)</source>
        <translation>%1 (in der Liste)</translation>
    </message>
    <message>
        <source>Date</source>
        <translation>Datum</translation>
    </message>
    <message>
        <source>Event</source>
        <translation>Ereignis</translation>
    </message>
    <message>
        <source>As the card writes it</source>
        <translation>Wie auf der Karte</translation>
    </message>
    <message>
        <source>Line</source>
        <translation>Zeile</translation>
    </message>
</context>
<context>
    <name>tavio::windows::NotifyDialog</name>
    <message>
        <source>&amp;When it enters the warning period</source>
        <translation>&amp;Wenn es in die Vorwarnzeit kommt</translation>
    </message>
    <message>
        <source>The day &amp;before</source>
        <translation>Am Tag &amp;vorher</translation>
    </message>
    <message>
        <source>On the &amp;day</source>
        <translation>Am Tag &amp;selbst</translation>
    </message>
    <message>
        <source>Notifications</source>
        <translation>Benachrichtigungen</translation>
    </message>
    <message>
        <source>Time of day</source>
        <translation>Uhrzeit</translation>
    </message>
    <message>
        <source>&amp;Time of day:</source>
        <translation>&amp;Uhrzeit:</translation>
    </message>
    <message>
        <source>Remind of an event:</source>
        <translation>An ein Ereignis erinnern:</translation>
    </message>
</context>
<context>
    <name>tavio::windows::SyncDialog</name>
    <message>
        <source>&amp;Find calendars</source>
        <translation>&amp;Kalender suchen</translation>
    </message>
    <message>
        <source>&amp;Accept this certificate</source>
        <translation>Dieses Zertifikat &amp;annehmen</translation>
    </message>
    <message>
        <source>&amp;Stop syncing</source>
        <translation>&amp;Synchronisierung beenden</translation>
    </message>
    <message>
        <source>Sync with a calendar server</source>
        <translation>Mit einem Kalenderserver synchronisieren</translation>
    </message>
    <message>
        <source>As stored</source>
        <translation>Wie gespeichert</translation>
    </message>
    <message>
        <source>From the password command</source>
        <translation>Vom Passwortbefehl</translation>
    </message>
    <message>
        <source>A new calendar named &quot;Anniversaries&quot;</source>
        <translation>Ein neuer Kalender namens „Anniversaries“</translation>
    </message>
    <message>
        <source>Server &amp;URL:</source>
        <translation>Server-&amp;URL:</translation>
    </message>
    <message>
        <source>&amp;User name:</source>
        <translation>&amp;Benutzername:</translation>
    </message>
    <message>
        <source>&amp;Password:</source>
        <translation>&amp;Passwort:</translation>
    </message>
    <message>
        <source>&amp;Calendar:</source>
        <translation>&amp;Kalender:</translation>
    </message>
    <message>
        <source>Calendar</source>
        <translation>Kalender</translation>
    </message>
    <message>
        <source>Accepts the certificate whose fingerprint is shown, although it does not verify</source>
        <translation>Nimmt das Zertifikat mit dem gezeigten Fingerabdruck an, obwohl es sich nicht prüfen lässt</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>Give the server&apos;s address</source>
        <translation>Geben Sie die Adresse des Servers an</translation>
    </message>
    <message>
        <source>Give the user name on the server</source>
        <translation>Geben Sie den Benutzernamen auf dem Server an</translation>
    </message>
    <message>
        <source>A URL with a user name or password in it is refused, as the URL is stored and shown: give %1 and the user name in its own field</source>
        <translation>Eine URL mit Benutzername oder Passwort darin wird abgelehnt, da die URL gespeichert und angezeigt wird: Geben Sie %1 an und den Benutzernamen in seinem eigenen Feld</translation>
    </message>
    <message>
        <source>Give the password</source>
        <translation>Geben Sie das Passwort an</translation>
    </message>
    <message>
        <source>Looking for calendars at %1…</source>
        <translation>Kalender auf %1 werden gesucht…</translation>
    </message>
    <message>
        <source>No calendars there yet; one named &quot;Anniversaries&quot; will be made.</source>
        <translation>Dort gibt es noch keine Kalender; einer namens „Anniversaries“ wird angelegt.</translation>
    </message>
    <message>
        <source>Setting up the calendar at %1…</source>
        <translation>Der Kalender auf %1 wird eingerichtet…</translation>
    </message>
    <message>
        <source>The server&apos;s certificate does not verify. Accept it only if its SHA-256 fingerprint is the one your server&apos;s administrator gives:
%1</source>
        <translation>Das Zertifikat des Servers lässt sich nicht prüfen. Nehmen Sie es nur an, wenn sein SHA-256-Fingerabdruck der ist, den die Verwaltung Ihres Servers nennt:
%1</translation>
    </message>
    <message>
        <source>1 calendar found.</source>
        <translation>1 Kalender gefunden.</translation>
    </message>
    <message>
        <source>%1 calendars found.</source>
        <translation>%1 Kalender gefunden.</translation>
    </message>
    <message>
        <source>None; or its name or URL, to read its birthdays</source>
        <translation>Keins; oder sein Name oder seine URL, um seine Geburtstage zu lesen</translation>
    </message>
    <message>
        <source>Add&amp;ress book:</source>
        <translation>Ad&amp;ressbuch:</translation>
    </message>
    <message>
        <source>No password store (Secret Service) runs on this desktop to keep the password in. Start one, such as GNOME Keyring or KeePassXC, and try again.</source>
        <translation>Auf diesem Desktop läuft kein Passwortspeicher (Secret Service), der das Passwort aufbewahren kann. Starten Sie einen, etwa GNOME Keyring oder KeePassXC, und versuchen Sie es erneut.</translation>
    </message>
</context>
<context>
    <name>tavio::windows::TCalForm</name>
    <message>
        <source>&amp;Cancel</source>
        <translation>&amp;Abbrechen</translation>
    </message>
    <message>
        <source>&lt; Y</source>
        <translation>&lt; J</translation>
    </message>
    <message>
        <source>&lt; M</source>
        <translation>&lt; M</translation>
    </message>
    <message>
        <source>Today</source>
        <translation>Heute</translation>
    </message>
    <message>
        <source>M &gt;</source>
        <translation>M &gt;</translation>
    </message>
    <message>
        <source>Y &gt;</source>
        <translation>J &gt;</translation>
    </message>
    <message>
        <source>&amp;OK</source>
        <translation>&amp;OK</translation>
    </message>
    <message>
        <source>Previous year</source>
        <translation>Vorheriges Jahr</translation>
    </message>
    <message>
        <source>Previous month</source>
        <translation>Vorheriger Monat</translation>
    </message>
    <message>
        <source>Next month</source>
        <translation>Nächster Monat</translation>
    </message>
    <message>
        <source>Next year</source>
        <translation>Nächstes Jahr</translation>
    </message>
    <message>
        <source>Today</source>
        <comment>spoken</comment>
        <translation>Heute</translation>
    </message>
</context>
<context>
    <name>tavio::windows::TReminderFrm</name>
    <message>
        <source>&amp;Setup...</source>
        <translation>&amp;Einrichten...</translation>
    </message>
    <message>
        <source>&amp;Quit</source>
        <translation>&amp;Beenden</translation>
    </message>
    <message>
        <source>Anniversaries</source>
        <translation>Jahrestage</translation>
    </message>
    <message>
        <source>Reminders</source>
        <translation>Erinnerungen</translation>
    </message>
    <message>
        <source>Start at login</source>
        <translation>Beim Anmelden starten</translation>
    </message>
    <message>
        <source>Import from contacts…</source>
        <translation>Aus Kontakten importieren…</translation>
    </message>
    <message>
        <source>Export to calendar…</source>
        <translation>In Kalender exportieren…</translation>
    </message>
    <message>
        <source>Sync now</source>
        <translation>Jetzt synchronisieren</translation>
    </message>
    <message>
        <source>Sync with a calendar server…</source>
        <translation>Mit einem Kalenderserver synchronisieren…</translation>
    </message>
    <message>
        <source>Anniversaries will now start at login with the events of %1, no longer with those of %2.</source>
        <translation>Jahrestage startet bei der Anmeldung nun mit den Ereignissen aus %1, nicht mehr mit denen aus %2.</translation>
    </message>
    <message>
        <source>Nothing is reminded while the warning period is 0 days. Set it in the setup dialog (Setup...), under Warning Period.</source>
        <translation>Solange die Vorwarnzeit 0 Tage beträgt, wird an nichts erinnert. Stellen Sie sie im Einrichtungsdialog (Einrichten...) unter Vorwarnzeit ein.</translation>
    </message>
    <message>
        <source>Notifications…</source>
        <translation>Benachrichtigungen…</translation>
    </message>
</context>
<context>
    <name>tavio::windows::TSetUpFrm</name>
    <message>
        <source>Event Description</source>
        <translation>Beschreibung</translation>
    </message>
    <message>
        <source>Warning Period</source>
        <translation>Vorwarnzeit</translation>
    </message>
    <message>
        <source>Days</source>
        <translation>Tage</translation>
    </message>
    <message>
        <source>Event  Date</source>
        <translation>Datum</translation>
    </message>
    <message>
        <source>...</source>
        <translation>...</translation>
    </message>
    <message>
        <source>&amp;Add Item</source>
        <translation>&amp;Hinzufügen</translation>
    </message>
    <message>
        <source>&amp;Delete Item</source>
        <translation>&amp;Löschen</translation>
    </message>
    <message>
        <source>&amp;Replace Item</source>
        <translation>&amp;Ersetzen</translation>
    </message>
    <message>
        <source>&amp;OK</source>
        <translation>&amp;OK</translation>
    </message>
    <message>
        <source>&amp;Cancel</source>
        <translation>&amp;Abbrechen</translation>
    </message>
    <message>
        <source>Anniversary Setup</source>
        <translation>Jahrestage einrichten</translation>
    </message>
    <message>
        <source>Enter Event text here( max 32 characters )</source>
        <translation>Text des Ereignisses eingeben (höchstens 32 Zeichen)</translation>
    </message>
    <message>
        <source>0 to 365 days</source>
        <translation>0 bis 365 Tage</translation>
    </message>
    <message>
        <source>Click to select a date</source>
        <translation>Klicken, um ein Datum zu wählen</translation>
    </message>
    <message>
        <source>Choose date</source>
        <translation>Datum wählen</translation>
    </message>
    <message>
        <source>Events</source>
        <translation>Ereignisse</translation>
    </message>
    <message>
        <source>Invalid Date. Please Re-input Date String</source>
        <translation>Ungültiges Datum. Bitte das Datum neu eingeben</translation>
    </message>
    <message>
        <source>There is no item to add!</source>
        <translation>Es gibt keinen Eintrag zum Hinzufügen!</translation>
    </message>
    <message>
        <source>You must select an item to delete!</source>
        <translation>Wählen Sie den Eintrag aus, den Sie löschen möchten!</translation>
    </message>
    <message>
        <source>You must enter a new item.</source>
        <translation>Geben Sie einen neuen Eintrag ein.</translation>
    </message>
    <message>
        <source>You must select the item you wish to replace.</source>
        <translation>Wählen Sie den Eintrag aus, den Sie ersetzen möchten.</translation>
    </message>
    <message>
        <source>Another program changed the warning period since it was read. Its value, %1 days, was kept.</source>
        <translation>Ein anderes Programm hat die Vorwarnzeit geändert, seit sie gelesen wurde. Sein Wert, %1 Tage, wurde beibehalten.</translation>
    </message>
    <message>
        <source>Import from contacts…</source>
        <translation>Aus Kontakten importieren…</translation>
    </message>
    <message>
        <source>Import from contacts</source>
        <translation>Aus Kontakten importieren</translation>
    </message>
    <message>
        <source>Contacts (*.vcf *.VCF);;All files (*)</source>
        <translation>Kontakte (*.vcf *.VCF);;Alle Dateien (*)</translation>
    </message>
    <message>
        <source>The data file was not read completely when the program started. Before saving, it was kept as %1.</source>
        <translation>Die Datendatei wurde beim Start des Programms nicht vollständig gelesen. Vor dem Speichern wurde sie als %1 aufbewahrt.</translation>
    </message>
    <message>
        <source>Another program changed the data file since it was read. Its changes were kept together with yours.</source>
        <translation>Ein anderes Programm hat die Datendatei geändert, seit sie gelesen wurde. Seine Änderungen wurden zusammen mit Ihren beibehalten.</translation>
    </message>
    <message>
        <source>The calendar file %1 could not be brought up to date: %2</source>
        <translation>Die Kalenderdatei %1 konnte nicht aktualisiert werden: %2</translation>
    </message>
</context>
<context>
    <name>tavio::windows::WindowSync</name>
    <message>
        <source>Last sync failed at %1: %2</source>
        <translation>Letzte Synchronisierung um %1 fehlgeschlagen: %2</translation>
    </message>
    <message>
        <source>Sync now (last synced at %1)</source>
        <translation>Jetzt synchronisieren (zuletzt um %1)</translation>
    </message>
    <message>
        <source>Sync now</source>
        <translation>Jetzt synchronisieren</translation>
    </message>
    <message>
        <source>No calendar server is set up to sync with.</source>
        <translation>Es ist kein Kalenderserver zum Synchronisieren eingerichtet.</translation>
    </message>
    <message>
        <source>%1
The program does not sync by itself until you choose Sync now or set up the account again.</source>
        <translation>%1
Das Programm synchronisiert nicht mehr von selbst, bis Sie „Jetzt synchronisieren“ wählen oder das Konto neu einrichten.</translation>
    </message>
    <message>
        <source>Syncing…</source>
        <translation>Wird synchronisiert…</translation>
    </message>
    <message>
        <source>%1 of the %2 events the last sync saw on the calendar %3 are gone from there all at once, so nothing was removed here.

Remove them here too, or keep them and send them back to the calendar?</source>
        <translation>%1 der %2 Ereignisse, die die letzte Synchronisierung im Kalender %3 sah, sind dort auf einmal verschwunden; darum wurde hier nichts entfernt.

Sollen sie auch hier entfernt werden, oder sollen sie bleiben und wieder an den Kalender gesendet werden?</translation>
    </message>
    <message>
        <source>&amp;Remove them here</source>
        <translation>Hier &amp;entfernen</translation>
    </message>
    <message>
        <source>&amp;Keep them and send them back</source>
        <translation>&amp;Behalten und zurücksenden</translation>
    </message>
</context>
</TS>
