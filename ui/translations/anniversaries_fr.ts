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
    <name>tavio::ui::MessageBoxes</name>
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
    <name>tavio::ui::MonthGrid</name>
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
    <name>tavio::ui::TCalForm</name>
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
    <name>tavio::ui::TReminderFrm</name>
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
</context>
<context>
    <name>tavio::ui::TSetUpFrm</name>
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
</context>
</TS>
