<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr">
<context>
    <name>tavio::Dates</name>
    <message>
        <source>Invalid argument to date encode</source>
        <translation>Argument non valide pour le codage de la date</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is not a valid date</source>
        <translation>«&#xa0;%1&#xa0;» n’est pas une date valide</translation>
    </message>
</context>
<context>
    <name>tavio::Errors</name>
    <message>
        <source>File not found</source>
        <translation>Fichier introuvable</translation>
    </message>
    <message>
        <source>Invalid filename</source>
        <translation>Nom de fichier non valide</translation>
    </message>
    <message>
        <source>Too many open files</source>
        <translation>Trop de fichiers ouverts</translation>
    </message>
    <message>
        <source>File access denied</source>
        <translation>Accès au fichier refusé</translation>
    </message>
    <message>
        <source>Invalid drive</source>
        <translation>Lecteur non valide</translation>
    </message>
    <message>
        <source>Read beyond end of file</source>
        <translation>Lecture au-delà de la fin du fichier</translation>
    </message>
    <message>
        <source>Disk full</source>
        <translation>Disque plein</translation>
    </message>
    <message>
        <source>I/O error %1</source>
        <translation>Erreur d’E/S %1</translation>
    </message>
    <message>
        <source>List index out of bounds</source>
        <translation>Index de liste hors limites</translation>
    </message>
    <message>
        <source>Unable to insert a line</source>
        <translation>Impossible d’insérer une ligne</translation>
    </message>
    <message>
        <source>Out of memory</source>
        <translation>Mémoire insuffisante</translation>
    </message>
    <message>
        <source>Unable to write to %1</source>
        <translation>Impossible d’écrire dans %1</translation>
    </message>
    <message>
        <source>%1 is a directory</source>
        <translation>%1 est un dossier</translation>
    </message>
    <message>
        <source>%1 is not an ordinary file</source>
        <translation>%1 n&apos;est pas un fichier ordinaire</translation>
    </message>
    <message>
        <source>%1 stayed locked by another program saving it; nothing was read or written. Please try again in a moment</source>
        <translation>%1 est resté verrouillé par un autre programme qui l&apos;enregistre ; rien n&apos;a été lu ni écrit. Veuillez réessayer dans un instant</translation>
    </message>
</context>
<context>
    <name>tavio::EventStore</name>
    <message>
        <source>%1 is the data file itself; the calendar must go to a file of its own</source>
        <translation>%1 est le fichier de données lui-même ; l&apos;agenda doit aller dans un fichier à lui</translation>
    </message>
    <message>
        <source>%1 is a backup of the data file; the calendar must go to a file of its own</source>
        <translation>%1 est une sauvegarde du fichier de données ; l&apos;agenda doit aller dans un fichier à lui</translation>
    </message>
    <message>
        <source>%1 is not an iCalendar file; it was left as it is, and no calendar written</source>
        <translation>%1 n&apos;est pas un fichier iCalendar ; il a été laissé tel quel, et aucun agenda n&apos;a été écrit</translation>
    </message>
</context>
<context>
    <name>tavio::Events</name>
    <message>
        <source>The event &apos;%1&apos; cannot be saved: %2</source>
        <translation>L’événement «&#xa0;%1&#xa0;» ne peut pas être enregistré&#xa0;: %2</translation>
    </message>
    <message>
        <source>its description is longer than %1 characters</source>
        <translation>sa description dépasse %1 caractères</translation>
    </message>
    <message>
        <source>the data file has no place for the character U+%1</source>
        <translation>le fichier de données ne peut pas contenir le caractère U+%1</translation>
    </message>
</context>
<context>
    <name>tavio::Listing</name>
    <message>
        <source>today</source>
        <translation>aujourd’hui</translation>
    </message>
    <message>
        <source>tomorrow</source>
        <translation>demain</translation>
    </message>
    <message>
        <source>yesterday</source>
        <translation>hier</translation>
    </message>
    <message numerus="yes">
        <source>in %1 days</source>
        <translation>
            <numerusform>dans %1 jour</numerusform>
            <numerusform>dans %1 jours</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1 days ago</source>
        <translation>
            <numerusform>il y a %1 jour</numerusform>
            <numerusform>il y a %1 jours</numerusform>
        </translation>
    </message>
    <message>
        <source>1 year</source>
        <translation>1 an</translation>
    </message>
    <message numerus="yes">
        <source>%n years</source>
        <translation>
            <numerusform>%n an</numerusform>
            <numerusform>%n ans</numerusform>
        </translation>
    </message>
    <message>
        <source>1 anniversary</source>
        <translation>1 anniversaire</translation>
    </message>
    <message numerus="yes">
        <source>%n anniversaries</source>
        <translation>
            <numerusform>%n anniversaire</numerusform>
            <numerusform>%n anniversaires</numerusform>
        </translation>
    </message>
    <message>
        <source>%1 today</source>
        <translation>%1 aujourd’hui</translation>
    </message>
    <message numerus="yes">
        <source>%1 in the next %n days</source>
        <translation>
            <numerusform>%1 demain</numerusform>
            <numerusform>%1 dans les %n prochains jours</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>and %n more</source>
        <translation>
            <numerusform>et %n autre</numerusform>
            <numerusform>et %n autres</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>tavio::Reminders</name>
    <message numerus="yes">
        <source>Anniversaries: %n days ahead</source>
        <translation>
            <numerusform>Anniversaires&#xa0;: %n jour à venir</numerusform>
            <numerusform>Anniversaires&#xa0;: %n jours à venir</numerusform>
        </translation>
    </message>
    <message>
        <source>Anniversary Reminder</source>
        <translation>Rappel d’anniversaires</translation>
    </message>
    <message>
        <source>Today</source>
        <translation>Aujourd’hui</translation>
    </message>
    <message>
        <source>Tomorrow</source>
        <translation>Demain</translation>
    </message>
    <message numerus="yes">
        <source>%1 days to event</source>
        <translation>
            <numerusform>Dans %1 jour</numerusform>
            <numerusform>Dans %1 jours</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>tavio::Sync</name>
    <message>
        <source>%1: no CardDAV server answers there</source>
        <translation>%1 : aucun serveur CardDAV ne répond à cette adresse</translation>
    </message>
    <message>
        <source>%1: the server names no address books of the user (no addressbook-home-set)</source>
        <translation>%1 : le serveur n’indique aucun carnet d’adresses de l’utilisateur (pas d’addressbook-home-set)</translation>
    </message>
    <message>
        <source>%1: the address books could not be listed</source>
        <translation>%1 : impossible de lister les carnets d’adresses</translation>
    </message>
    <message>
        <source>%1 at %2; the address books there: %3.</source>
        <translation>%1 à %2 ; les carnets d’adresses qui s’y trouvent : %3.</translation>
    </message>
    <message>
        <source>Name the address book to read</source>
        <translation>Indiquez le carnet d’adresses à lire</translation>
    </message>
    <message>
        <source>No address book named %1</source>
        <translation>Aucun carnet d’adresses nommé %1</translation>
    </message>
    <message>
        <source>none</source>
        <translation>aucun</translation>
    </message>
    <message>
        <source>%1: the calendar kept changing while it was synced; try again later</source>
        <translation>%1 : l’agenda n’a cessé de changer pendant la synchronisation ; réessayez plus tard</translation>
    </message>
    <message>
        <source>The password command did not run to its end.</source>
        <translation>La commande de mot de passe ne s’est pas exécutée jusqu’au bout.</translation>
    </message>
    <message>
        <source>The password command failed (exit status %1).</source>
        <translation>La commande de mot de passe a échoué (code de sortie %1).</translation>
    </message>
    <message>
        <source>The password command printed no password.</source>
        <translation>La commande de mot de passe n’a affiché aucun mot de passe.</translation>
    </message>
    <message>
        <source>No desktop Secret Service answers to keep the password in (%1). Give --password-command instead: a command that prints the password.</source>
        <translation>Aucun Secret Service du bureau ne répond pour conserver le mot de passe (%1). Donnez plutôt --password-command : une commande qui affiche le mot de passe.</translation>
    </message>
    <message>
        <source>The password could not be stored in the desktop&apos;s Secret Service (%1). Give --password-command instead: a command that prints the password.</source>
        <translation>Le mot de passe n’a pas pu être enregistré dans le Secret Service du bureau (%1). Donnez plutôt --password-command : une commande qui affiche le mot de passe.</translation>
    </message>
    <message>
        <source>The password could not be read from the desktop&apos;s Secret Service (%1); set up the account again.</source>
        <translation>Le mot de passe n’a pas pu être lu dans le Secret Service du bureau (%1) ; configurez à nouveau le compte.</translation>
    </message>
    <message>
        <source>The password could not be removed from the desktop&apos;s Secret Service (%1).</source>
        <translation>Le mot de passe n’a pas pu être retiré du Secret Service du bureau (%1).</translation>
    </message>
    <message>
        <source> (the user name or password was refused)</source>
        <translation> (le nom d’utilisateur ou le mot de passe a été refusé)</translation>
    </message>
    <message>
        <source> (forbidden)</source>
        <translation> (interdit)</translation>
    </message>
    <message>
        <source> (not found)</source>
        <translation> (introuvable)</translation>
    </message>
    <message>
        <source> (a server error)</source>
        <translation> (une erreur du serveur)</translation>
    </message>
    <message>
        <source>%1: not a valid URL</source>
        <translation>%1 : URL non valide</translation>
    </message>
    <message>
        <source>%1: only https:// URLs can be synced</source>
        <translation>%1 : seules les URL https:// peuvent être synchronisées</translation>
    </message>
    <message>
        <source>%1: plain http:// is refused except to this computer (a loopback address); use https://</source>
        <translation>%1 : le simple http:// est refusé, sauf vers cet ordinateur (une adresse de bouclage) ; utilisez https://</translation>
    </message>
    <message>
        <source>%1: not on %2, the server the password is for; nothing was sent there</source>
        <translation>%1 : pas sur %2, le serveur auquel le mot de passe est destiné ; rien n&apos;y a été envoyé</translation>
    </message>
    <message>
        <source>the server&apos;s certificate does not verify (%1); its SHA-256 fingerprint is %2</source>
        <translation>le certificat du serveur ne peut être vérifié (%1) ; son empreinte SHA-256 est %2</translation>
    </message>
    <message>
        <source>the server&apos;s certificate has changed: its SHA-256 fingerprint is %1, which differs from the one trusted (TrustedCertificate=%2)</source>
        <translation>le certificat du serveur a changé : son empreinte SHA-256 est %1, qui diffère de celle à laquelle il est fait confiance (TrustedCertificate=%2)</translation>
    </message>
    <message>
        <source>the server sent more than %1 MB</source>
        <translation>le serveur a envoyé plus de %1 Mo</translation>
    </message>
    <message>
        <source>%1: the sync was cancelled</source>
        <translation>%1 : la synchronisation a été annulée</translation>
    </message>
    <message>
        <source>the sync was cancelled</source>
        <translation>la synchronisation a été annulée</translation>
    </message>
    <message>
        <source>no answer within %1 seconds</source>
        <translation>aucune réponse en %1 secondes</translation>
    </message>
    <message>
        <source>no complete answer within %1 seconds</source>
        <translation>aucune réponse complète en %1 secondes</translation>
    </message>
    <message>
        <source>%1: the answer was cut short</source>
        <translation>%1 : la réponse a été tronquée</translation>
    </message>
    <message>
        <source>%1: the server names %2, on another host or scheme; not followed, so that the password stays with %3</source>
        <translation>%1 : le serveur indique %2, sur un autre hôte ou schéma ; non suivi, afin que le mot de passe reste chez %3</translation>
    </message>
    <message>
        <source>%1: redirected to %2, another host or scheme; not followed, so that the password stays with %3</source>
        <translation>%1 : redirigé vers %2, un autre hôte ou schéma ; redirection non suivie, afin que le mot de passe reste chez %3</translation>
    </message>
    <message>
        <source>%1: too many redirects</source>
        <translation>%1 : trop de redirections</translation>
    </message>
    <message>
        <source>%1: no CalDAV server answers there</source>
        <translation>%1 : aucun serveur CalDAV ne répond à cette adresse</translation>
    </message>
    <message>
        <source>%1: the server names no calendars of the user (no calendar-home-set)</source>
        <translation>%1 : le serveur n’indique aucun agenda de l’utilisateur (pas de calendar-home-set)</translation>
    </message>
    <message>
        <source>%1: the calendars could not be listed</source>
        <translation>%1 : impossible de lister les agendas</translation>
    </message>
    <message>
        <source>No calendar named %1 at %2; the calendars there: %3.</source>
        <translation>Aucun agenda nommé %1 à %2 ; les agendas qui s’y trouvent : %3.</translation>
    </message>
    <message>
        <source>%1: no calendar could be made there</source>
        <translation>%1 : aucun agenda n’a pu y être créé</translation>
    </message>
    <message>
        <source>malformed XML (%1 at line %2)</source>
        <translation>XML mal formé (%1 à la ligne %2)</translation>
    </message>
    <message>
        <source>the answer is no WebDAV multistatus</source>
        <translation>la réponse n’est pas un multistatus WebDAV</translation>
    </message>
    <message>
        <source>%1: %2 of the %3 events the last sync saw there are gone; nothing was removed here</source>
        <translation>%1 : %2 des %3 événements que la dernière synchronisation y a vus ont disparu ; rien n’a été supprimé ici</translation>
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
        <translation>Anniversaires</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Avertissement</translation>
    </message>
    <message>
        <source>Information</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>Unknown error</source>
        <translation>Erreur inconnue</translation>
    </message>
</context>
<context>
    <name>tavio::widgets::MonthGrid</name>
    <message>
        <source>dddd d MMMM yyyy</source>
        <extracomment>How a screen reader reads a day of the calendar: a QDate format, as in &quot;Saturday 14 June 1997&quot;.</extracomment>
        <translation>dddd d MMMM yyyy</translation>
    </message>
    <message>
        <source>Sun</source>
        <translation>dim.</translation>
    </message>
    <message>
        <source>Mon</source>
        <translation>lun.</translation>
    </message>
    <message>
        <source>Tue</source>
        <translation>mar.</translation>
    </message>
    <message>
        <source>Wed</source>
        <translation>mer.</translation>
    </message>
    <message>
        <source>Thu</source>
        <translation>jeu.</translation>
    </message>
    <message>
        <source>Fri</source>
        <translation>ven.</translation>
    </message>
    <message>
        <source>Sat</source>
        <translation>sam.</translation>
    </message>
</context>
<context>
    <name>tavio::windows::ExportDialog</name>
    <message>
        <source>&amp;Keep this file up to date</source>
        <translation>&amp;Tenir ce fichier à jour</translation>
    </message>
    <message>
        <source>Export to calendar</source>
        <translation>Exporter vers un agenda</translation>
    </message>
    <message>
        <source>Rewrite the file after every change of the list, for a calendar that subscribes to it</source>
        <translation>Réécrire le fichier après chaque modification de la liste, pour un agenda qui s&apos;y abonne</translation>
    </message>
    <message>
        <source>&amp;Browse…</source>
        <translation>&amp;Parcourir…</translation>
    </message>
    <message>
        <source>&amp;Export</source>
        <translation>&amp;Exporter</translation>
    </message>
    <message>
        <source>Calendar &amp;file:</source>
        <translation>&amp;Fichier d&apos;agenda :</translation>
    </message>
    <message>
        <source>Calendars (*.ics);;All files (*)</source>
        <translation>Agendas (*.ics);;Tous les fichiers (*)</translation>
    </message>
    <message>
        <source>1 event was written to %1.</source>
        <translation>1 événement a été écrit dans %1.</translation>
    </message>
    <message>
        <source>%1 events were written to %2.</source>
        <translation>%1 événements ont été écrits dans %2.</translation>
    </message>
    <message>
        <source>Left out, as their dates are outside the range this program can export: %1.</source>
        <translation>Omis, car leur date est hors de la plage que ce programme peut exporter : %1.</translation>
    </message>
    <message>
        <source>It will be rewritten after every change of the list.</source>
        <translation>Il sera réécrit après chaque modification de la liste.</translation>
    </message>
</context>
<context>
    <name>tavio::windows::ImportPreview</name>
    <message>
        <source>Import from contacts: %1</source>
        <translation>Importer depuis les contacts : %1</translation>
    </message>
    <message>
        <source>Events found</source>
        <translation>Événements trouvés</translation>
    </message>
    <message>
        <source>Line %1: %2</source>
        <translation>Ligne %1 : %2</translation>
    </message>
    <message>
        <source>… and %1 more.</source>
        <translation>… et %1 de plus.</translation>
    </message>
    <message>
        <source>Nothing was skipped.</source>
        <translation>Rien n&apos;a été ignoré.</translation>
    </message>
    <message>
        <source>Skipped (%1):</source>
        <translation>Ignorés (%1) :</translation>
    </message>
    <message>
        <source>&amp;Import</source>
        <translation>&amp;Importer</translation>
    </message>
    <message>
        <source>1 event found</source>
        <translation>1 événement trouvé</translation>
    </message>
    <message>
        <source>%1 events found</source>
        <translation>%1 événements trouvés</translation>
    </message>
    <message>
        <source>on 1 card</source>
        <translation>sur 1 fiche</translation>
    </message>
    <message>
        <source>on %1 cards</source>
        <translation>sur %1 fiches</translation>
    </message>
    <message>
        <source>%1 %2, %3 already in the list; %4 ticked to be added.</source>
        <translation>%1 %2, %3 déjà dans la liste ; %4 cochés pour être ajoutés.</translation>
    </message>
</context>
<context>
    <name>tavio::windows::ImportRowsModel</name>
    <message>
        <source>The list has this event already.</source>
        <translation>La liste contient déjà cet événement.</translation>
    </message>
    <message>
        <source>d MMMM</source>
        <translation>d MMMM</translation>
    </message>
    <message>
        <source>(no year)</source>
        <translation>(sans année)</translation>
    </message>
    <message>
        <source>%1 (in the list)</source>
        <translation>%1 (dans la liste)</translation>
    </message>
    <message>
        <source>Date</source>
        <translation>Date</translation>
    </message>
    <message>
        <source>Event</source>
        <translation>Événement</translation>
    </message>
    <message>
        <source>As the card writes it</source>
        <translation>Tel que sur la fiche</translation>
    </message>
    <message>
        <source>Line</source>
        <translation>Ligne</translation>
    </message>
</context>
<context>
    <name>tavio::windows::NotifyDialog</name>
    <message>
        <source>&amp;When it enters the warning period</source>
        <translation>&amp;Quand il entre dans le délai d’alerte</translation>
    </message>
    <message>
        <source>The day &amp;before</source>
        <translation>La &amp;veille</translation>
    </message>
    <message>
        <source>On the &amp;day</source>
        <translation>Le &amp;jour même</translation>
    </message>
    <message>
        <source>Notifications</source>
        <translation>Notifications</translation>
    </message>
    <message>
        <source>Time of day</source>
        <translation>Heure</translation>
    </message>
    <message>
        <source>&amp;Time of day:</source>
        <translation>&amp;Heure&#xa0;:</translation>
    </message>
    <message>
        <source>Remind of an event:</source>
        <translation>Rappeler un événement&#xa0;:</translation>
    </message>
</context>
<context>
    <name>tavio::windows::SyncDialog</name>
    <message>
        <source>&amp;Find calendars</source>
        <translation>&amp;Chercher les agendas</translation>
    </message>
    <message>
        <source>&amp;Accept this certificate</source>
        <translation>&amp;Accepter ce certificat</translation>
    </message>
    <message>
        <source>&amp;Stop syncing</source>
        <translation>&amp;Arrêter la synchronisation</translation>
    </message>
    <message>
        <source>Sync with a calendar server</source>
        <translation>Synchroniser avec un serveur d’agenda</translation>
    </message>
    <message>
        <source>As stored</source>
        <translation>Tel qu’enregistré</translation>
    </message>
    <message>
        <source>From the password command</source>
        <translation>Donné par la commande de mot de passe</translation>
    </message>
    <message>
        <source>A new calendar named &quot;Anniversaries&quot;</source>
        <translation>Un nouvel agenda nommé « Anniversaries »</translation>
    </message>
    <message>
        <source>Server &amp;URL:</source>
        <translation>&amp;URL du serveur :</translation>
    </message>
    <message>
        <source>&amp;User name:</source>
        <translation>Nom d’&amp;utilisateur :</translation>
    </message>
    <message>
        <source>&amp;Password:</source>
        <translation>Mot de &amp;passe :</translation>
    </message>
    <message>
        <source>&amp;Calendar:</source>
        <translation>A&amp;genda :</translation>
    </message>
    <message>
        <source>Calendar</source>
        <translation>Agenda</translation>
    </message>
    <message>
        <source>Accepts the certificate whose fingerprint is shown, although it does not verify</source>
        <translation>Accepte le certificat dont l’empreinte est affichée, bien qu’il ne puisse être vérifié</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>État</translation>
    </message>
    <message>
        <source>Give the server&apos;s address</source>
        <translation>Indiquez l’adresse du serveur</translation>
    </message>
    <message>
        <source>Give the user name on the server</source>
        <translation>Indiquez le nom d’utilisateur sur le serveur</translation>
    </message>
    <message>
        <source>A URL with a user name or password in it is refused, as the URL is stored and shown: give %1 and the user name in its own field</source>
        <translation>Une URL contenant un nom d’utilisateur ou un mot de passe est refusée, car l’URL est enregistrée et affichée&#xa0;: indiquez %1 et le nom d’utilisateur dans son propre champ</translation>
    </message>
    <message>
        <source>Give the password</source>
        <translation>Indiquez le mot de passe</translation>
    </message>
    <message>
        <source>Looking for calendars at %1…</source>
        <translation>Recherche des agendas sur %1…</translation>
    </message>
    <message>
        <source>No calendars there yet; one named &quot;Anniversaries&quot; will be made.</source>
        <translation>Aucun agenda pour l’instant ; un agenda nommé « Anniversaries » sera créé.</translation>
    </message>
    <message>
        <source>Setting up the calendar at %1…</source>
        <translation>Configuration de l’agenda sur %1…</translation>
    </message>
    <message>
        <source>The server&apos;s certificate does not verify. Accept it only if its SHA-256 fingerprint is the one your server&apos;s administrator gives:
%1</source>
        <translation>Le certificat du serveur ne peut être vérifié. Acceptez-le seulement si son empreinte SHA-256 est celle que donne l’administrateur de votre serveur :
%1</translation>
    </message>
    <message>
        <source>1 calendar found.</source>
        <translation>1 agenda trouvé.</translation>
    </message>
    <message>
        <source>%1 calendars found.</source>
        <translation>%1 agendas trouvés.</translation>
    </message>
    <message>
        <source>None; or its name or URL, to read its birthdays</source>
        <translation>Aucun ; ou son nom ou son URL, pour lire ses anniversaires</translation>
    </message>
    <message>
        <source>Add&amp;ress book:</source>
        <translation>Ca&amp;rnet d’adresses :</translation>
    </message>
    <message>
        <source>No password store (Secret Service) runs on this desktop to keep the password in. Start one, such as GNOME Keyring or KeePassXC, and try again.</source>
        <translation>Aucun trousseau de mots de passe (Secret Service) ne fonctionne sur ce bureau pour y garder le mot de passe. Démarrez-en un, comme GNOME Keyring ou KeePassXC, puis réessayez.</translation>
    </message>
</context>
<context>
    <name>tavio::windows::TCalForm</name>
    <message>
        <source>&amp;Cancel</source>
        <translation>&amp;Annuler</translation>
    </message>
    <message>
        <source>&lt; Y</source>
        <translation>&lt; A</translation>
    </message>
    <message>
        <source>&lt; M</source>
        <translation>&lt; M</translation>
    </message>
    <message>
        <source>Today</source>
        <translation>Auj.</translation>
    </message>
    <message>
        <source>M &gt;</source>
        <translation>M &gt;</translation>
    </message>
    <message>
        <source>Y &gt;</source>
        <translation>A &gt;</translation>
    </message>
    <message>
        <source>&amp;OK</source>
        <translation>&amp;OK</translation>
    </message>
    <message>
        <source>Previous year</source>
        <translation>Année précédente</translation>
    </message>
    <message>
        <source>Previous month</source>
        <translation>Mois précédent</translation>
    </message>
    <message>
        <source>Next month</source>
        <translation>Mois suivant</translation>
    </message>
    <message>
        <source>Next year</source>
        <translation>Année suivante</translation>
    </message>
    <message>
        <source>Today</source>
        <comment>spoken</comment>
        <translation>Aujourd’hui</translation>
    </message>
</context>
<context>
    <name>tavio::windows::TReminderFrm</name>
    <message>
        <source>&amp;Setup...</source>
        <translation>&amp;Configurer...</translation>
    </message>
    <message>
        <source>&amp;Quit</source>
        <translation>&amp;Quitter</translation>
    </message>
    <message>
        <source>Anniversaries</source>
        <translation>Anniversaires</translation>
    </message>
    <message>
        <source>Reminders</source>
        <translation>Rappels</translation>
    </message>
    <message>
        <source>Start at login</source>
        <translation>Démarrer à la connexion</translation>
    </message>
    <message>
        <source>Import from contacts…</source>
        <translation>Importer depuis les contacts…</translation>
    </message>
    <message>
        <source>Export to calendar…</source>
        <translation>Exporter vers un agenda…</translation>
    </message>
    <message>
        <source>Sync now</source>
        <translation>Synchroniser maintenant</translation>
    </message>
    <message>
        <source>Sync with a calendar server…</source>
        <translation>Synchroniser avec un serveur d’agenda…</translation>
    </message>
    <message>
        <source>Anniversaries will now start at login with the events of %1, no longer with those of %2.</source>
        <translation>Anniversaires démarrera désormais à la connexion avec les événements de %1, et non plus avec ceux de %2.</translation>
    </message>
    <message>
        <source>Nothing is reminded while the warning period is 0 days. Set it in the setup dialog (Setup...), under Warning Period.</source>
        <translation>Rien n’est rappelé tant que le délai d’alerte est de 0 jour. Réglez-le dans la boîte de configuration (Configurer...), sous Délai d’alerte.</translation>
    </message>
    <message>
        <source>Notifications…</source>
        <translation>Notifications…</translation>
    </message>
</context>
<context>
    <name>tavio::windows::TSetUpFrm</name>
    <message>
        <source>Event Description</source>
        <translation>Description</translation>
    </message>
    <message>
        <source>Warning Period</source>
        <translation>Délai d’alerte</translation>
    </message>
    <message>
        <source>Days</source>
        <translation>jours</translation>
    </message>
    <message>
        <source>Event  Date</source>
        <translation>Date</translation>
    </message>
    <message>
        <source>...</source>
        <translation>...</translation>
    </message>
    <message>
        <source>&amp;Add Item</source>
        <translation>A&amp;jouter</translation>
    </message>
    <message>
        <source>&amp;Delete Item</source>
        <translation>&amp;Supprimer</translation>
    </message>
    <message>
        <source>&amp;Replace Item</source>
        <translation>&amp;Remplacer</translation>
    </message>
    <message>
        <source>&amp;OK</source>
        <translation>&amp;OK</translation>
    </message>
    <message>
        <source>&amp;Cancel</source>
        <translation>&amp;Annuler</translation>
    </message>
    <message>
        <source>Anniversary Setup</source>
        <translation>Configuration des anniversaires</translation>
    </message>
    <message>
        <source>Enter Event text here( max 32 characters )</source>
        <translation>Texte de l’événement (32 caractères au plus)</translation>
    </message>
    <message>
        <source>0 to 365 days</source>
        <translation>De 0 à 365 jours</translation>
    </message>
    <message>
        <source>Click to select a date</source>
        <translation>Cliquer pour choisir une date</translation>
    </message>
    <message>
        <source>Choose date</source>
        <translation>Choisir la date</translation>
    </message>
    <message>
        <source>Events</source>
        <translation>Événements</translation>
    </message>
    <message>
        <source>Invalid Date. Please Re-input Date String</source>
        <translation>Date non valide. Veuillez saisir la date à nouveau</translation>
    </message>
    <message>
        <source>There is no item to add!</source>
        <translation>Il n’y a aucun élément à ajouter&#xa0;!</translation>
    </message>
    <message>
        <source>You must select an item to delete!</source>
        <translation>Vous devez sélectionner l’élément à supprimer&#xa0;!</translation>
    </message>
    <message>
        <source>You must enter a new item.</source>
        <translation>Vous devez saisir un nouvel élément.</translation>
    </message>
    <message>
        <source>You must select the item you wish to replace.</source>
        <translation>Vous devez sélectionner l’élément à remplacer.</translation>
    </message>
    <message>
        <source>Another program changed the warning period since it was read. Its value, %1 days, was kept.</source>
        <translation>Un autre programme a modifié le délai d&apos;alerte depuis sa lecture. Sa valeur, %1 jours, a été conservée.</translation>
    </message>
    <message>
        <source>Import from contacts…</source>
        <translation>Importer depuis les contacts…</translation>
    </message>
    <message>
        <source>Import from contacts</source>
        <translation>Importer depuis les contacts</translation>
    </message>
    <message>
        <source>Contacts (*.vcf *.VCF);;All files (*)</source>
        <translation>Contacts (*.vcf *.VCF);;Tous les fichiers (*)</translation>
    </message>
    <message>
        <source>The data file was not read completely when the program started. Before saving, it was kept as %1.</source>
        <translation>Le fichier de données n&apos;a pas été lu entièrement au démarrage du programme. Avant l&apos;enregistrement, il a été conservé sous %1.</translation>
    </message>
    <message>
        <source>Another program changed the data file since it was read. Its changes were kept together with yours.</source>
        <translation>Un autre programme a modifié le fichier de données depuis sa lecture. Ses modifications ont été conservées avec les vôtres.</translation>
    </message>
    <message>
        <source>The calendar file %1 could not be brought up to date: %2</source>
        <translation>Le fichier d&apos;agenda %1 n&apos;a pas pu être mis à jour : %2</translation>
    </message>
</context>
<context>
    <name>tavio::windows::WindowSync</name>
    <message>
        <source>Last sync failed at %1: %2</source>
        <translation>Échec de la dernière synchronisation à %1 : %2</translation>
    </message>
    <message>
        <source>Sync now (last synced at %1)</source>
        <translation>Synchroniser maintenant (dernière à %1)</translation>
    </message>
    <message>
        <source>Sync now</source>
        <translation>Synchroniser maintenant</translation>
    </message>
    <message>
        <source>No calendar server is set up to sync with.</source>
        <translation>Aucun serveur d’agenda n’est configuré pour la synchronisation.</translation>
    </message>
    <message>
        <source>%1
The program does not sync by itself until you choose Sync now or set up the account again.</source>
        <translation>%1
Le programme ne se synchronise plus de lui-même tant que vous ne choisissez pas « Synchroniser maintenant » ou ne configurez pas à nouveau le compte.</translation>
    </message>
    <message>
        <source>Syncing…</source>
        <translation>Synchronisation…</translation>
    </message>
    <message>
        <source>%1 of the %2 events the last sync saw on the calendar %3 are gone from there all at once, so nothing was removed here.

Remove them here too, or keep them and send them back to the calendar?</source>
        <translation>%1 des %2 événements que la dernière synchronisation a vus dans l’agenda %3 en ont disparu d’un coup&#xa0;; rien n’a donc été supprimé ici.

Les supprimer ici aussi, ou les garder et les renvoyer à l’agenda&#xa0;?</translation>
    </message>
    <message>
        <source>&amp;Remove them here</source>
        <translation>&amp;Les supprimer ici</translation>
    </message>
    <message>
        <source>&amp;Keep them and send them back</source>
        <translation>Les &amp;garder et les renvoyer</translation>
    </message>
</context>
</TS>
