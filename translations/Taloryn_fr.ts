<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR" sourcelanguage="en">
<context>
    <name>CL_CustomFileMenu</name>
    <message>
        <location filename="../forms/cl_customfilemenu.ui" line="22"/>
        <source>New</source>
        <translation>Nouveau</translation>
    </message>
    <message>
        <location filename="../forms/cl_customfilemenu.ui" line="32"/>
        <source>Open</source>
        <translation>Ouvrir</translation>
    </message>
    <message>
        <location filename="../forms/cl_customfilemenu.ui" line="42"/>
        <source>Save</source>
        <translation>Enregistrer</translation>
    </message>
</context>
<context>
    <name>CL_CustomInputDialog</name>
    <message>
        <location filename="../forms/cl_custominputdialog.ui" line="21"/>
        <source>windowTitle</source>
        <translation>Titre de la fenêtre</translation>
    </message>
    <message>
        <location filename="../forms/cl_custominputdialog.ui" line="55"/>
        <source>FieldTitle</source>
        <translation>Titre du champ</translation>
    </message>
    <message>
        <location filename="../forms/cl_custominputdialog.ui" line="114"/>
        <source>Ok</source>
        <translation>OK</translation>
    </message>
    <message>
        <location filename="../forms/cl_custominputdialog.ui" line="131"/>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
</context>
<context>
    <name>CL_Generic</name>
    <message>
        <location filename="../gui/cl_generic.cpp" line="70"/>
        <source>Yes</source>
        <translation>Oui</translation>
    </message>
    <message>
        <location filename="../gui/cl_generic.cpp" line="71"/>
        <source>No</source>
        <translation>Non</translation>
    </message>
    <message>
        <location filename="../gui/cl_generic.cpp" line="72"/>
        <source>Ok</source>
        <translation>OK</translation>
    </message>
    <message>
        <location filename="../gui/cl_generic.cpp" line="73"/>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <location filename="../gui/cl_generic.cpp" line="74"/>
        <source>Validate</source>
        <translation>Valider</translation>
    </message>
    <message>
        <location filename="../gui/cl_generic.cpp" line="75"/>
        <source>Apply</source>
        <translation>Appliquer</translation>
    </message>
    <message>
        <location filename="../gui/cl_generic.cpp" line="76"/>
        <source>New</source>
        <translation>Nouveau</translation>
    </message>
    <message>
        <location filename="../gui/cl_generic.cpp" line="77"/>
        <source>Open</source>
        <translation>Ouvrir</translation>
    </message>
    <message>
        <location filename="../gui/cl_generic.cpp" line="78"/>
        <source>Save</source>
        <translation>Enregistrer</translation>
    </message>
    <message>
        <location filename="../gui/cl_generic.cpp" line="79"/>
        <source>Clear</source>
        <translation>Effacer</translation>
    </message>
    <message>
        <location filename="../gui/cl_generic.cpp" line="80"/>
        <source>Export</source>
        <translation>Exporter</translation>
    </message>
    <message>
        <location filename="../gui/cl_generic.cpp" line="81"/>
        <source>file</source>
        <translation>fichier</translation>
    </message>
    <message>
        <location filename="../gui/cl_generic.cpp" line="82"/>
        <source>Start</source>
        <translation>Démarrer</translation>
    </message>
    <message>
        <location filename="../gui/cl_generic.cpp" line="83"/>
        <source>Stop</source>
        <translation>Arrêter</translation>
    </message>
    <message>
        <location filename="../gui/cl_generic.cpp" line="84"/>
        <source>Factory workspace limits</source>
        <translation>Limites constructeur de l&apos;espace de travail</translation>
    </message>
    <message>
        <location filename="../gui/cl_generic.cpp" line="85"/>
        <source>Machine workspace limits</source>
        <translation>Limites de l&apos;espace de travail machine</translation>
    </message>
    <message>
        <location filename="../gui/cl_generic.cpp" line="86"/>
        <source>User workspace limits</source>
        <translation>Limites de l&apos;espace de travail utilisateur</translation>
    </message>
    <message>
        <location filename="../gui/cl_generic.cpp" line="87"/>
        <source>Actuator limits</source>
        <translation>Limites des actionneurs</translation>
    </message>
    <message>
        <location filename="../gui/cl_generic.cpp" line="88"/>
        <source>Joint limits</source>
        <translation>Limites des articulations</translation>
    </message>
    <message>
        <location filename="../gui/cl_generic.cpp" line="89"/>
        <source>Due to backlash compensation</source>
        <translation>Dû à la compensation du jeu</translation>
    </message>
    <message>
        <location filename="../gui/cl_generic.cpp" line="90"/>
        <source>Actuator force</source>
        <translation>Effort des actionneurs</translation>
    </message>
    <message>
        <location filename="../gui/cl_generic.cpp" line="91"/>
        <source>Payload</source>
        <translation>Charge utile</translation>
    </message>
    <message>
        <location filename="../gui/cl_generic.cpp" line="93"/>
        <source>Screen resolution is smaller than minimal resolution required by the software. Software may not be entirely visible.</source>
        <translation>La résolution de l&apos;écran est inférieure à la résolution minimale requise par le logiciel. Le logiciel risque de ne pas être entièrement visible.</translation>
    </message>
    <message>
        <location filename="../gui/cl_generic.cpp" line="95"/>
        <source>Unable to open the directory with LOG files.</source>
        <translation>Impossible d&apos;ouvrir le dossier des fichiers LOG.</translation>
    </message>
    <message>
        <location filename="../gui/cl_generic.cpp" line="96"/>
        <source>Multiple instances of %1 cannot be run at the same time.</source>
        <translation>Plusieurs instances de %1 ne peuvent pas être lancées en même temps.</translation>
    </message>
    <message>
        <location filename="../gui/cl_generic.cpp" line="97"/>
        <source>You are about to close the application.</source>
        <translation>Vous êtes sur le point de fermer l&apos;application.</translation>
    </message>
    <message>
        <location filename="../gui/cl_generic.cpp" line="98"/>
        <source>Do you really want to exit the software?</source>
        <translation>Voulez-vous vraiment quitter le logiciel&#xa0;?</translation>
    </message>
    <message>
        <location filename="../gui/cl_generic.cpp" line="99"/>
        <source>Documentation file &apos;%1&apos; could not be found.</source>
        <translation>Le fichier de documentation &apos;%1&apos; est introuvable.</translation>
    </message>
    <message>
        <location filename="../gui/cl_generic.cpp" line="100"/>
        <source>The demanded language resource file could not be found. The default language (ie English) will be used.</source>
        <translation>Le fichier de ressources de la langue demandée est introuvable. La langue par défaut (l&apos;anglais) sera utilisée.</translation>
    </message>
    <message>
        <location filename="../gui/cl_generic.cpp" line="102"/>
        <source>Copy values</source>
        <translation>Copier les valeurs</translation>
    </message>
    <message>
        <location filename="../gui/cl_generic.cpp" line="103"/>
        <source>Paste values</source>
        <translation>Coller les valeurs</translation>
    </message>
    <message>
        <location filename="../gui/cl_generic.cpp" line="104"/>
        <source>Add values to sequence</source>
        <translation>Ajouter les valeurs à la séquence</translation>
    </message>
    <message>
        <location filename="../gui/cl_generic.cpp" line="105"/>
        <source>Reset values</source>
        <translation>Réinitialiser les valeurs</translation>
    </message>
    <message>
        <location filename="../gui/cl_generic.cpp" line="106"/>
        <source>The screenshot could not be saved to &quot;%1&quot;.</source>
        <translation>La capture d&apos;écran n&apos;a pas pu être enregistrée sous &quot;%1&quot;.</translation>
    </message>
    <message>
        <location filename="../gui/cl_generic.cpp" line="107"/>
        <source>Do you really want to delete the acquisition data?</source>
        <translation>Voulez-vous vraiment supprimer les données d&apos;acquisition&#xa0;?</translation>
    </message>
    <message>
        <location filename="../gui/cl_generic.cpp" line="108"/>
        <source>Show rotation matrix</source>
        <translation>Afficher la matrice de rotation</translation>
    </message>
</context>
<context>
    <name>CL_MainWindow</name>
    <message>
        <location filename="../core/projectfile.cpp" line="80"/>
        <location filename="../app/cl_mainwindow.cpp" line="440"/>
        <source>Invalid project file: &apos;%1&apos;</source>
        <translation>Fichier de projet non valide&#xa0;: &apos;%1&apos;</translation>
    </message>
    <message>
        <location filename="../core/projectfile.cpp" line="250"/>
        <source>The project file &apos;%1&apos; cannot be read: %2.</source>
        <translation>Le fichier de projet &apos;%1&apos; ne peut pas être lu&#xa0;: %2.</translation>
    </message>
    <message>
        <location filename="../forms/cl_mainwindow.ui" line="50"/>
        <source>Select model</source>
        <translation>Sélectionner un modèle</translation>
    </message>
    <message>
        <location filename="../forms/cl_mainwindow.ui" line="104"/>
        <source>CAD model</source>
        <translation>Modèle CAO</translation>
    </message>
    <message>
        <location filename="../forms/cl_mainwindow.ui" line="126"/>
        <source>Payload</source>
        <translation>Charge utile</translation>
    </message>
    <message>
        <location filename="../forms/cl_mainwindow.ui" line="163"/>
        <source>Mounting</source>
        <translation>Montage</translation>
    </message>
    <message>
        <location filename="../forms/cl_mainwindow.ui" line="200"/>
        <source>Pivot point</source>
        <translation>Point de pivot</translation>
    </message>
    <message>
        <location filename="../forms/cl_mainwindow.ui" line="237"/>
        <source>Positioning</source>
        <translation>Position</translation>
    </message>
    <message>
        <location filename="../forms/cl_mainwindow.ui" line="274"/>
        <source>Sequence</source>
        <translation>Séquence</translation>
    </message>
    <message>
        <location filename="../forms/cl_mainwindow.ui" line="311"/>
        <source>Result</source>
        <translation>Résultat</translation>
    </message>
    <message>
        <location filename="../forms/cl_mainwindow.ui" line="351"/>
        <source>Notes</source>
        <translation>Notes</translation>
    </message>
    <message>
        <location filename="../forms/cl_mainwindow.ui" line="426"/>
        <source>Valid?</source>
        <translation>Valide&#xa0;?</translation>
    </message>
    <message>
        <location filename="../forms/cl_mainwindow.ui" line="512"/>
        <source>Sets the commands corresponding to Zero position relative to the Machine frame.</source>
        <translation>Règle les commandes correspondant à la position zéro dans le repère machine.</translation>
    </message>
    <message>
        <location filename="../forms/cl_mainwindow.ui" line="515"/>
        <location filename="../forms/cl_mainwindow.ui" line="1936"/>
        <source>Reset</source>
        <translation>Réinitialiser</translation>
    </message>
    <message>
        <location filename="../forms/cl_mainwindow.ui" line="1290"/>
        <source>Vertical</source>
        <translation>Vertical</translation>
    </message>
    <message>
        <location filename="../forms/cl_mainwindow.ui" line="1312"/>
        <source>Horizontal</source>
        <translation>Horizontal</translation>
    </message>
    <message>
        <location filename="../forms/cl_mainwindow.ui" line="1331"/>
        <source>Custom</source>
        <translation>Personnalisé</translation>
    </message>
    <message>
        <location filename="../forms/cl_mainwindow.ui" line="1361"/>
        <source>Gravity vector</source>
        <translation>Vecteur gravité</translation>
    </message>
    <message>
        <location filename="../forms/cl_mainwindow.ui" line="1402"/>
        <source>Normalize</source>
        <translation>Normaliser</translation>
    </message>
    <message>
        <location filename="../forms/cl_mainwindow.ui" line="1629"/>
        <source>User &amp; Object frame</source>
        <translation>Repère utilisateur et objet</translation>
    </message>
    <message>
        <location filename="../forms/cl_mainwindow.ui" line="1825"/>
        <source>User frame</source>
        <translation>Repère utilisateur</translation>
    </message>
    <message>
        <location filename="../forms/cl_mainwindow.ui" line="1850"/>
        <source>Object frame</source>
        <translation>Repère objet</translation>
    </message>
    <message>
        <location filename="../forms/cl_mainwindow.ui" line="1933"/>
        <source>Restores the default configuration of the pivot point or frames by setting all parameters to zero.</source>
        <translation>Rétablit la configuration par défaut du point de pivot ou des repères en mettant tous les paramètres à zéro.</translation>
    </message>
    <message>
        <location filename="../forms/cl_mainwindow.ui" line="1994"/>
        <source>Mass</source>
        <translation>Masse</translation>
    </message>
    <message>
        <location filename="../forms/cl_mainwindow.ui" line="2126"/>
        <source>Centre of gravity</source>
        <translation>Centre de gravité</translation>
    </message>
    <message>
        <location filename="../app/cl_mainwindow.cpp" line="437"/>
        <source>Current project was not saved. Do you really want to create a new project?</source>
        <translation>Le projet en cours n&apos;a pas été enregistré. Voulez-vous vraiment créer un nouveau projet&#xa0;?</translation>
    </message>
    <message>
        <location filename="../app/cl_mainwindow.cpp" line="439"/>
        <source>Do you want to save the project before exiting the software?</source>
        <translation>Voulez-vous enregistrer le projet avant de quitter le logiciel&#xa0;?</translation>
    </message>
    <message>
        <location filename="../app/cl_mainwindow.cpp" line="442"/>
        <source>Simulation software to check travel ranges and load capacity</source>
        <translation>Logiciel de simulation pour vérifier les courses et la capacité de charge</translation>
    </message>
    <message>
        <location filename="../app/cl_mainwindow_models.cpp" line="131"/>
        <source>Model</source>
        <translation>Modèle</translation>
    </message>
    <message>
        <location filename="../app/cl_mainwindow_models.cpp" line="151"/>
        <source>Selected model file is not valid: %1</source>
        <translation>Le fichier de modèle sélectionné n&apos;est pas valide&#xa0;: %1</translation>
    </message>
    <message>
        <location filename="../app/cl_mainwindow_models.cpp" line="159"/>
        <source>Selected model file gives no model name: %1</source>
        <translation>Le fichier de modèle sélectionné ne donne aucun nom de modèle&#xa0;: %1</translation>
    </message>
    <message>
        <location filename="../app/cl_mainwindow_models.cpp" line="166"/>
        <source>Operation cancelled. Failed to copy new model</source>
        <translation>Opération annulée. Échec de la copie du nouveau modèle</translation>
    </message>
    <message>
        <location filename="../app/cl_mainwindow_models.cpp" line="192"/>
        <source>The model you want to add is already installed.
Installed version: %1
File version: %2
Overwrite model?</source>
        <translation>Le modèle que vous voulez ajouter est déjà installé.
Version installée&#xa0;: %1
Version du fichier&#xa0;: %2
Remplacer le modèle&#xa0;?</translation>
    </message>
    <message>
        <source>Operation cancelled. Failed to backup old model</source>
        <translation type="vanished">Opération annulée. Échec de la sauvegarde de l&apos;ancien modèle</translation>
    </message>
    <message>
        <location filename="../app/cl_mainwindow_models.cpp" line="212"/>
        <source>The model &apos;%1&apos; has not been installed!</source>
        <translation>Le modèle &apos;%1&apos; n&apos;a pas été installé&#xa0;!</translation>
    </message>
    <message>
        <location filename="../app/cl_mainwindow_models.cpp" line="222"/>
        <source>The model &apos;%1&apos; has been installed!</source>
        <translation>Le modèle &apos;%1&apos; a été installé&#xa0;!</translation>
    </message>
    <message>
        <location filename="../app/cl_mainwindow_models.cpp" line="217"/>
        <source>The model &apos;%1&apos; has been installed, but its folder could not be synced to the disk.</source>
        <translation>Le modèle &apos;%1&apos; a été installé, mais son dossier n&apos;a pas pu être synchronisé sur le disque.</translation>
    </message>
    <message>
        <location filename="../app/cl_mainwindow_position.cpp" line="127"/>
        <source>Validation successful.</source>
        <translation>Validation réussie.</translation>
    </message>
    <message>
        <location filename="../app/cl_mainwindow_position.cpp" line="129"/>
        <source>Validation shown the following limitation(s):</source>
        <translation>La validation a révélé la ou les limitations suivantes&#xa0;:</translation>
    </message>
    <message>
        <location filename="../app/cl_mainwindow_setup.cpp" line="226"/>
        <source>User and Object frames parameters will be lost when you switch to simplified mode. Do you confirm the modification?</source>
        <translation>Les paramètres des repères utilisateur et objet seront perdus au passage en mode simplifié. Confirmez-vous la modification&#xa0;?</translation>
    </message>
    <message>
        <location filename="../app/cl_mainwindow_setup.cpp" line="240"/>
        <source>Simplified</source>
        <translation>Mode simplifié</translation>
    </message>
    <message>
        <location filename="../app/cl_mainwindow_setup.cpp" line="240"/>
        <source>Advanced</source>
        <translation>Mode avancé</translation>
    </message>
    <message>
        <location filename="../app/cl_mainwindow_project.cpp" line="91"/>
        <source>The unsaved work of the last run in &apos;%1&apos; could not be kept as &apos;%2&apos;: %3
The next autosave replaces it.</source>
        <translation>Le travail non enregistré de la dernière exécution dans &apos;%1&apos; n&apos;a pas pu être conservé sous &apos;%2&apos; : %3
La prochaine sauvegarde automatique le remplace.</translation>
    </message>
    <message>
        <location filename="../app/cl_mainwindow_project.cpp" line="100"/>
        <source>The last run did not end cleanly. Its unsaved work, which the project opened now replaces, is kept in:
%1</source>
        <translation>La dernière exécution ne s&apos;est pas terminée correctement. Son travail non enregistré, que remplace le projet ouvert, est conservé dans :
%1</translation>
    </message>
    <message>
        <location filename="../app/cl_mainwindow_project.cpp" line="102"/>
        <source>The last run did not end cleanly, and the project named at the start could not be opened. A new project is shown instead, and the unsaved work of the last run is not brought back into the window: it is kept in:
%1</source>
        <translation>La dernière exécution ne s&apos;est pas terminée correctement, et le projet indiqué au démarrage n&apos;a pas pu être ouvert. Un nouveau projet est affiché à sa place, et le travail non enregistré de la dernière exécution n&apos;est pas repris dans la fenêtre&#xa0;: il est conservé dans&#xa0;:
%1</translation>
    </message>
    <message>
        <location filename="../app/cl_mainwindow_project.cpp" line="112"/>
        <source>The latest sequence rows are in &apos;%1&apos;; &apos;%2&apos; holds the rows of the project&apos;s last autosave, which may be older.</source>
        <translation>Les lignes de séquence les plus récentes sont dans &apos;%1&apos;&#xa0;; &apos;%2&apos; contient les lignes de la dernière sauvegarde automatique du projet, qui peuvent être plus anciennes.</translation>
    </message>
    <message>
        <location filename="../app/cl_mainwindow_project.cpp" line="184"/>
        <source>The program will close because it failed to load the models. Please try to reinstall the software.</source>
        <translation>Le programme va se fermer car il n&apos;a pas pu charger les modèles. Veuillez essayer de réinstaller le logiciel.</translation>
    </message>
    <message>
        <location filename="../app/cl_mainwindow_project.cpp" line="194"/>
        <source>The model used for this project is not installed. &quot;%1&quot; model is loaded instead of &quot;%2&quot;.</source>
        <translation>Le modèle utilisé pour ce projet n&apos;est pas installé. Le modèle &quot;%1&quot; est chargé à la place de &quot;%2&quot;.</translation>
    </message>
    <message>
        <location filename="../app/cl_mainwindow_project.cpp" line="215"/>
        <source>Sequence is not loaded. Sequence data are corrupted in project file.</source>
        <translation>La séquence n&apos;est pas chargée. Les données de séquence du fichier de projet sont corrompues.</translation>
    </message>
    <message>
        <location filename="../app/cl_mainwindow_project.cpp" line="308"/>
        <location filename="../app/cl_mainwindow_project.cpp" line="329"/>
        <source>Project</source>
        <translation>Projet</translation>
    </message>
    <message>
        <location filename="../app/cl_mainwindow_project.cpp" line="310"/>
        <source>Open Project</source>
        <translation>Ouvrir un projet</translation>
    </message>
    <message>
        <location filename="../app/cl_mainwindow_project.cpp" line="331"/>
        <source>Save Project</source>
        <translation>Enregistrer le projet</translation>
    </message>
    <message>
        <location filename="../app/cl_mainwindow_project.cpp" line="344"/>
        <source>The project could not be saved to &apos;%1&apos;.</source>
        <translation>Le projet n&apos;a pas pu être enregistré sous &apos;%1&apos;.</translation>
    </message>
    <message>
        <location filename="../app/cl_mainwindow_project.cpp" line="351"/>
        <source>The project is saved to &apos;%1&apos;, but its folder could not be synced to the disk.</source>
        <translation>Le projet est enregistré sous &apos;%1&apos;, mais son dossier n&apos;a pas pu être synchronisé sur le disque.</translation>
    </message>
    <message>
        <location filename="../app/cl_mainwindow_commands.cpp" line="159"/>
        <source>No program could open the documentation file &apos;%1&apos;. Install a PDF viewer (and xdg-utils) to read it.</source>
        <translation>Aucun programme n&apos;a pu ouvrir le fichier de documentation &apos;%1&apos;. Installez une visionneuse PDF (et xdg-utils) pour le lire.</translation>
    </message>
    <message>
        <location filename="../app/cl_mainwindow_commands.cpp" line="181"/>
        <source>The PDF viewer could not open the documentation file &apos;%1&apos;.</source>
        <translation>La visionneuse PDF n&apos;a pas pu ouvrir le fichier de documentation &apos;%1&apos;.</translation>
    </message>
    <message>
        <location filename="../app/cl_mainwindow_commands.cpp" line="182"/>
        <source>The PDF viewer could not open the documentation file &apos;%1&apos;. It reported:
%2</source>
        <translation>La visionneuse PDF n&apos;a pas pu ouvrir le fichier de documentation &apos;%1&apos;. Elle a signalé&#xa0;:
%2</translation>
    </message>
</context>
<context>
    <name>CL_Menu</name>
    <message>
        <location filename="../app/cl_menu.cpp" line="122"/>
        <location filename="../app/cl_menu.cpp" line="123"/>
        <source>Menu</source>
        <translation>Menu</translation>
    </message>
    <message>
        <location filename="../app/cl_menu.cpp" line="124"/>
        <source>File</source>
        <translation>Fichier</translation>
    </message>
    <message>
        <location filename="../app/cl_menu.cpp" line="125"/>
        <source>New project</source>
        <translation>Nouveau projet</translation>
    </message>
    <message>
        <location filename="../app/cl_menu.cpp" line="126"/>
        <source>Open project</source>
        <translation>Ouvrir un projet</translation>
    </message>
    <message>
        <location filename="../app/cl_menu.cpp" line="127"/>
        <source>Save project</source>
        <translation>Enregistrer le projet</translation>
    </message>
    <message>
        <location filename="../app/cl_menu.cpp" line="128"/>
        <source>Install new model</source>
        <translation>Installer un nouveau modèle</translation>
    </message>
    <message>
        <location filename="../app/cl_menu.cpp" line="129"/>
        <source>Exit</source>
        <translation>Quitter</translation>
    </message>
    <message>
        <location filename="../app/cl_menu.cpp" line="130"/>
        <source>Configuration</source>
        <translation>Configuration</translation>
    </message>
    <message>
        <location filename="../app/cl_menu.cpp" line="131"/>
        <source>3D display</source>
        <translation>Affichage 3D</translation>
    </message>
    <message>
        <location filename="../app/cl_menu.cpp" line="132"/>
        <source>3D objects</source>
        <translation>Objets 3D</translation>
    </message>
    <message>
        <location filename="../app/cl_menu.cpp" line="133"/>
        <source>Help</source>
        <translation>Aide</translation>
    </message>
    <message>
        <location filename="../app/cl_menu.cpp" line="134"/>
        <source>Documentation</source>
        <translation>Documentation</translation>
    </message>
    <message>
        <location filename="../app/cl_menu.cpp" line="135"/>
        <source>Catalogue</source>
        <translation>Catalogue</translation>
    </message>
    <message>
        <location filename="../app/cl_menu.cpp" line="136"/>
        <source>Positioning</source>
        <translation>Positionnement</translation>
    </message>
    <message>
        <location filename="../app/cl_menu.cpp" line="137"/>
        <source>Motion</source>
        <translation>Mouvement</translation>
    </message>
    <message>
        <location filename="../app/cl_menu.cpp" line="138"/>
        <source>About</source>
        <translation>À propos</translation>
    </message>
    <message>
        <location filename="../app/cl_menu.cpp" line="139"/>
        <source>Bug report</source>
        <translation>Signaler un bug</translation>
    </message>
    <message>
        <location filename="../app/cl_menu.cpp" line="140"/>
        <source>Language</source>
        <translation>Langue</translation>
    </message>
    <message>
        <location filename="../app/cl_menu.cpp" line="147"/>
        <source>For bug reports and feedbacks, please contact %1.</source>
        <translation>Pour signaler un bug ou nous faire part de vos remarques, veuillez contacter %1.</translation>
    </message>
</context>
<context>
    <name>CL_QDialog_3Dconfig</name>
    <message>
        <location filename="../forms/cl_qdialog_3dconfig.ui" line="26"/>
        <source>3D display</source>
        <translation>Affichage 3D</translation>
    </message>
    <message>
        <location filename="../forms/cl_qdialog_3dconfig.ui" line="44"/>
        <source>Support surface / floor</source>
        <translation>Surface d&apos;appui / sol</translation>
    </message>
    <message>
        <location filename="../forms/cl_qdialog_3dconfig.ui" line="54"/>
        <source>Fixed platform</source>
        <translation>Plateforme fixe</translation>
    </message>
    <message>
        <location filename="../forms/cl_qdialog_3dconfig.ui" line="64"/>
        <source>Mobile platform</source>
        <translation>Plateforme mobile</translation>
    </message>
    <message>
        <location filename="../forms/cl_qdialog_3dconfig.ui" line="74"/>
        <source>Actuators</source>
        <translation>Actionneurs</translation>
    </message>
    <message>
        <location filename="../forms/cl_qdialog_3dconfig.ui" line="84"/>
        <source>Payload centre of gravity (CoG)</source>
        <translation>Centre de gravité de la charge (CdG)</translation>
    </message>
    <message>
        <location filename="../forms/cl_qdialog_3dconfig.ui" line="94"/>
        <source>Gravity vector</source>
        <translation>Vecteur gravité</translation>
    </message>
    <message>
        <location filename="../forms/cl_qdialog_3dconfig.ui" line="104"/>
        <source>Frames</source>
        <translation>Repères</translation>
    </message>
    <message>
        <location filename="../forms/cl_qdialog_3dconfig.ui" line="119"/>
        <source>Machine</source>
        <translation>Machine</translation>
    </message>
    <message>
        <location filename="../forms/cl_qdialog_3dconfig.ui" line="129"/>
        <source>Platform</source>
        <translation>Plateforme</translation>
    </message>
    <message>
        <location filename="../forms/cl_qdialog_3dconfig.ui" line="139"/>
        <source>User</source>
        <translation>Utilisateur</translation>
    </message>
    <message>
        <location filename="../forms/cl_qdialog_3dconfig.ui" line="149"/>
        <source>Object</source>
        <translation>Objet</translation>
    </message>
    <message>
        <location filename="../forms/cl_qdialog_3dconfig.ui" line="161"/>
        <source>Objects description</source>
        <translation>Description des objets</translation>
    </message>
    <message>
        <location filename="../forms/cl_qdialog_3dconfig.ui" line="171"/>
        <source>Project parameters</source>
        <translation>Paramètres du projet</translation>
    </message>
    <message>
        <location filename="../forms/cl_qdialog_3dconfig.ui" line="181"/>
        <source>Position</source>
        <translation>Position</translation>
    </message>
    <message>
        <location filename="../forms/cl_qdialog_3dconfig.ui" line="191"/>
        <source>Advanced objects (Corvane)</source>
        <translation>Objets avancés (Corvane)</translation>
    </message>
    <message>
        <location filename="../forms/cl_qdialog_3dconfig.ui" line="232"/>
        <source>Default</source>
        <translation>Par défaut</translation>
    </message>
    <message>
        <location filename="../forms/cl_qdialog_3dconfig.ui" line="262"/>
        <source>Ok</source>
        <translation>OK</translation>
    </message>
    <message>
        <location filename="../forms/cl_qdialog_3dconfig.ui" line="292"/>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
</context>
<context>
    <name>CL_QDialog_About</name>
    <message>
        <location filename="../forms/cl_qdialog_about.ui" line="9"/>
        <location filename="../app/cl_qdialog_about.cpp" line="87"/>
        <source>About</source>
        <translation>À propos</translation>
    </message>
    <message>
        <location filename="../app/cl_qdialog_about.cpp" line="101"/>
        <source>Software:</source>
        <translation>Version&#xa0;:</translation>
    </message>
    <message>
        <location filename="../app/cl_qdialog_about.cpp" line="112"/>
        <source>All rights reserved.</source>
        <translation>Tous droits réservés.</translation>
    </message>
</context>
<context>
    <name>CL_QDialog_Environment</name>
    <message>
        <location filename="../forms/cl_qdialog_environment.ui" line="9"/>
        <source>3D objects</source>
        <translation>Objets 3D</translation>
    </message>
    <message>
        <location filename="../forms/cl_qdialog_environment.ui" line="25"/>
        <source>Environment / Scene</source>
        <translation>Environnement / Scène</translation>
    </message>
    <message>
        <location filename="../forms/cl_qdialog_environment.ui" line="51"/>
        <location filename="../forms/cl_qdialog_environment.ui" line="136"/>
        <source>Transparent</source>
        <translation>Transparent</translation>
    </message>
    <message>
        <location filename="../forms/cl_qdialog_environment.ui" line="57"/>
        <location filename="../forms/cl_qdialog_environment.ui" line="142"/>
        <source>Color</source>
        <translation>Couleur</translation>
    </message>
    <message>
        <location filename="../forms/cl_qdialog_environment.ui" line="70"/>
        <location filename="../forms/cl_qdialog_environment.ui" line="155"/>
        <source>Visible</source>
        <translation>Visible</translation>
    </message>
    <message>
        <location filename="../forms/cl_qdialog_environment.ui" line="80"/>
        <location filename="../forms/cl_qdialog_environment.ui" line="165"/>
        <source>Frame</source>
        <translation>Repère</translation>
    </message>
    <message>
        <location filename="../forms/cl_qdialog_environment.ui" line="85"/>
        <source>Machine</source>
        <translation>Machine</translation>
    </message>
    <message>
        <location filename="../forms/cl_qdialog_environment.ui" line="91"/>
        <source>User</source>
        <translation>Utilisateur</translation>
    </message>
    <message>
        <location filename="../forms/cl_qdialog_environment.ui" line="110"/>
        <source>Payload</source>
        <translation>Charge utile</translation>
    </message>
    <message>
        <location filename="../forms/cl_qdialog_environment.ui" line="170"/>
        <source>Plateform</source>
        <translation>Plateforme</translation>
    </message>
    <message>
        <location filename="../forms/cl_qdialog_environment.ui" line="176"/>
        <source>Object</source>
        <translation>Objet</translation>
    </message>
    <message>
        <location filename="../forms/cl_qdialog_environment.ui" line="203"/>
        <source>Default</source>
        <translation>Par défaut</translation>
    </message>
    <message>
        <location filename="../forms/cl_qdialog_environment.ui" line="213"/>
        <source>Ok</source>
        <translation>OK</translation>
    </message>
    <message>
        <location filename="../forms/cl_qdialog_environment.ui" line="223"/>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <location filename="../scene3d/cl_qdialog_environment.cpp" line="213"/>
        <source>Object file</source>
        <translation>Fichier objet</translation>
    </message>
    <message>
        <location filename="../scene3d/cl_qdialog_environment.cpp" line="218"/>
        <source>File path does not refer to an object file!</source>
        <translation>Le chemin ne désigne pas un fichier objet&#xa0;!</translation>
    </message>
</context>
<context>
    <name>CL_QDialog_GenerateSeq</name>
    <message>
        <location filename="../forms/cl_qdialog_generateseq.ui" line="66"/>
        <source>Mode</source>
        <translation>Mode</translation>
    </message>
    <message>
        <location filename="../forms/cl_qdialog_generateseq.ui" line="91"/>
        <source>Travel range (single axis)</source>
        <translation>Course (axe seul)</translation>
    </message>
    <message>
        <location filename="../forms/cl_qdialog_generateseq.ui" line="96"/>
        <source>Travel range (cumulated axis)</source>
        <translation>Course (axes cumulés)</translation>
    </message>
    <message>
        <location filename="../forms/cl_qdialog_generateseq.ui" line="101"/>
        <source>Resolution</source>
        <translation>Résolution</translation>
    </message>
    <message>
        <location filename="../forms/cl_qdialog_generateseq.ui" line="106"/>
        <source>Repeatability / Accuracy</source>
        <translation>Répétabilité / Précision</translation>
    </message>
    <message>
        <location filename="../forms/cl_qdialog_generateseq.ui" line="131"/>
        <source>Initial position</source>
        <translation>Position initiale</translation>
    </message>
    <message>
        <location filename="../forms/cl_qdialog_generateseq.ui" line="184"/>
        <source>Limits</source>
        <translation>Limites</translation>
    </message>
    <message>
        <location filename="../forms/cl_qdialog_generateseq.ui" line="209"/>
        <location filename="../sequence/cl_qdialog_generateseq.cpp" line="82"/>
        <source>Corvane</source>
        <translation>Corvane</translation>
    </message>
    <message>
        <location filename="../forms/cl_qdialog_generateseq.ui" line="249"/>
        <source>Return to zero</source>
        <translation>Retour à zéro</translation>
    </message>
    <message>
        <location filename="../forms/cl_qdialog_generateseq.ui" line="278"/>
        <source>Min</source>
        <translation>Min</translation>
    </message>
    <message>
        <location filename="../forms/cl_qdialog_generateseq.ui" line="302"/>
        <source>Max</source>
        <translation>Max</translation>
    </message>
    <message>
        <location filename="../forms/cl_qdialog_generateseq.ui" line="326"/>
        <source>Step count</source>
        <translation>Nombre de pas</translation>
    </message>
    <message>
        <location filename="../forms/cl_qdialog_generateseq.ui" line="1055"/>
        <location filename="../forms/cl_qdialog_generateseq.ui" line="1346"/>
        <source>Axis</source>
        <translation>Axe</translation>
    </message>
    <message>
        <location filename="../forms/cl_qdialog_generateseq.ui" line="1147"/>
        <source>Increment</source>
        <translation>Incrément</translation>
    </message>
    <message>
        <location filename="../forms/cl_qdialog_generateseq.ui" line="1198"/>
        <source>Step</source>
        <translation>Nombre de pas</translation>
    </message>
    <message>
        <location filename="../forms/cl_qdialog_generateseq.ui" line="1274"/>
        <location filename="../forms/cl_qdialog_generateseq.ui" line="1727"/>
        <source>Overrun</source>
        <translation>Dépassement</translation>
    </message>
    <message>
        <location filename="../forms/cl_qdialog_generateseq.ui" line="1438"/>
        <source>First target</source>
        <translation>Première cible</translation>
    </message>
    <message>
        <location filename="../forms/cl_qdialog_generateseq.ui" line="1489"/>
        <source>Last target</source>
        <translation>Dernière cible</translation>
    </message>
    <message>
        <location filename="../forms/cl_qdialog_generateseq.ui" line="1540"/>
        <source>Interval</source>
        <translation>Intervalle</translation>
    </message>
    <message>
        <location filename="../forms/cl_qdialog_generateseq.ui" line="1591"/>
        <source>Total step</source>
        <translation>Nombre total de pas</translation>
    </message>
    <message>
        <location filename="../forms/cl_qdialog_generateseq.ui" line="1651"/>
        <source>Iteration</source>
        <translation>Itération</translation>
    </message>
    <message>
        <location filename="../forms/cl_qdialog_generateseq.ui" line="1816"/>
        <source>Add</source>
        <translation>Ajouter</translation>
    </message>
    <message>
        <location filename="../forms/cl_qdialog_generateseq.ui" line="1850"/>
        <source>New</source>
        <translation>Nouveau</translation>
    </message>
</context>
<context>
    <name>CL_QDialog_RotationMatrix</name>
    <message>
        <location filename="../forms/cl_qdialog_rotationmatrix.ui" line="8"/>
        <location filename="../gui/cl_qdialog_rotationmatrix.cpp" line="202"/>
        <source>Rotation matrix edition </source>
        <translation>Édition de la matrice de rotation </translation>
    </message>
    <message>
        <location filename="../gui/cl_qdialog_rotationmatrix.cpp" line="168"/>
        <source>The rotation matrix is not orthogonal.
Please verify that the three column vectors have unit norm and define an orthonormal frame.</source>
        <translation>La matrice de rotation n&apos;est pas orthogonale.
Vérifiez que les trois vecteurs colonnes sont de norme unitaire et forment un repère orthonormé.</translation>
    </message>
</context>
<context>
    <name>CL_SceneModifier</name>
    <message>
        <location filename="../scene3d/cl_scenemodifier_place.cpp" line="177"/>
        <source>Position:</source>
        <translation>Position&#xa0;:</translation>
    </message>
    <message>
        <location filename="../scene3d/cl_scenemodifier_place.cpp" line="182"/>
        <source>Payload:</source>
        <translation>Charge utile&#xa0;:</translation>
    </message>
    <message>
        <location filename="../scene3d/cl_scenemodifier_place.cpp" line="183"/>
        <source>CoG:</source>
        <translation>CdG&#xa0;:</translation>
    </message>
    <message>
        <location filename="../scene3d/cl_scenemodifier_place.cpp" line="188"/>
        <source>User frame:</source>
        <translation>Repère utilisateur&#xa0;:</translation>
    </message>
    <message>
        <location filename="../scene3d/cl_scenemodifier_place.cpp" line="188"/>
        <source>User/Object frame:</source>
        <translation>Repère utilisateur/objet&#xa0;:</translation>
    </message>
    <message>
        <location filename="../scene3d/cl_scenemodifier_place.cpp" line="191"/>
        <source>Object frame:</source>
        <translation>Repère objet&#xa0;:</translation>
    </message>
    <message>
        <location filename="../scene3d/cl_scenemodifier_place.cpp" line="198"/>
        <source>Machine</source>
        <translation>Machine</translation>
    </message>
    <message>
        <location filename="../scene3d/cl_scenemodifier_place.cpp" line="199"/>
        <source>User</source>
        <translation>Utilisateur</translation>
    </message>
    <message>
        <location filename="../scene3d/cl_scenemodifier_place.cpp" line="200"/>
        <source>Platform</source>
        <translation>Plateforme</translation>
    </message>
    <message>
        <location filename="../scene3d/cl_scenemodifier_place.cpp" line="201"/>
        <source>Object</source>
        <translation>Objet</translation>
    </message>
    <message>
        <location filename="../scene3d/cl_scenemodifier_place.cpp" line="202"/>
        <source>CoG</source>
        <translation>CdG</translation>
    </message>
    <message>
        <location filename="../scene3d/cl_scenemodifier_place.cpp" line="203"/>
        <source>Gravity</source>
        <translation>Gravité</translation>
    </message>
    <message>
        <location filename="../scene3d/cl_scenemodifier_view.cpp" line="400"/>
        <source>Failed to load imported scene object: file not found!</source>
        <translation>Échec du chargement de l&apos;objet importé&#xa0;: fichier introuvable&#xa0;!</translation>
    </message>
    <message>
        <location filename="../scene3d/cl_scenemodifier_view.cpp" line="408"/>
        <source>Failed to load imported scene object: the file holds no usable geometry!</source>
        <translation>Échec du chargement de l&apos;objet importé&#xa0;: le fichier ne contient aucune géométrie exploitable&#xa0;!</translation>
    </message>
</context>
<context>
    <name>CL_StartReport</name>
    <message>
        <location filename="../app/startreport.cpp" line="49"/>
        <source>The data folder &apos;%1&apos; cannot be reached: %2.</source>
        <translation>Le dossier de données &apos;%1&apos; est inaccessible&#xa0;: %2.</translation>
    </message>
    <message>
        <location filename="../app/startreport.cpp" line="51"/>
        <source>The models delivered with the program could not all be copied into the data folder &apos;%1&apos;: %2. The next start tries again.</source>
        <translation>Les modèles livrés avec le programme n&apos;ont pas tous pu être copiés dans le dossier de données &apos;%1&apos;&#xa0;: %2. Le prochain démarrage essaiera de nouveau.</translation>
    </message>
    <message>
        <location filename="../app/startreport.cpp" line="55"/>
        <source>The data folder &apos;%1&apos; cannot be locked: %2. Another instance on the same data folder is not refused, and files left by an interrupted write are not removed.</source>
        <translation>Le dossier de données &apos;%1&apos; ne peut pas être verrouillé&#xa0;: %2. Une autre instance sur le même dossier de données n&apos;est pas refusée, et les fichiers laissés par une écriture interrompue ne sont pas supprimés.</translation>
    </message>
    <message>
        <location filename="../app/startreport.cpp" line="89"/>
        <source>These belong to another user and may not be written by this user: %1.</source>
        <translation>Ces éléments appartiennent à un autre utilisateur, et cet utilisateur ne peut pas y écrire&#xa0;: %1.</translation>
    </message>
    <message>
        <location filename="../app/startreport.cpp" line="104"/>
        <source>%1 could not be made this user&apos;s again: %2.</source>
        <translation>Impossible de rendre %1 à cet utilisateur&#xa0;: %2.</translation>
    </message>
    <message>
        <location filename="../app/startreport.cpp" line="107"/>
        <source>The next start tries again.</source>
        <translation>Le prochain démarrage essaiera de nouveau.</translation>
    </message>
    <message>
        <location filename="../app/startreport.cpp" line="114"/>
        <source>the settings</source>
        <translation>les réglages</translation>
    </message>
    <message>
        <location filename="../app/startreport.cpp" line="114"/>
        <source>the window&apos;s state</source>
        <translation>l&apos;état de la fenêtre</translation>
    </message>
    <message>
        <location filename="../app/startreport.cpp" line="116"/>
        <source>the project&apos;s set-up</source>
        <translation>la configuration du projet</translation>
    </message>
    <message>
        <location filename="../app/startreport.cpp" line="118"/>
        <source>the sequence rows</source>
        <translation>les lignes de la séquence</translation>
    </message>
    <message>
        <location filename="../app/startreport.cpp" line="120"/>
        <source>the sequence rows, if this run does not end cleanly</source>
        <translation>les lignes de la séquence, si cette exécution ne se termine pas correctement</translation>
    </message>
    <message>
        <location filename="../app/startreport.cpp" line="122"/>
        <source>Of this run, these are not kept for the next start: %1.</source>
        <translation>De cette exécution, ceci n&apos;est pas conservé pour le prochain démarrage&#xa0;: %1.</translation>
    </message>
    <message>
        <location filename="../app/startreport.cpp" line="125"/>
        <source>Models cannot be installed.</source>
        <translation>Les modèles ne peuvent pas être installés.</translation>
    </message>
    <message>
        <location filename="../app/startreport.cpp" line="127"/>
        <source>To give them back to this user, run as root: %1</source>
        <translation>Pour les rendre à cet utilisateur, exécutez en tant que root&#xa0;: %1</translation>
    </message>
</context>
<context>
    <name>CL_SubWin3DView</name>
    <message>
        <location filename="../forms/cl_subwin3dview.ui" line="26"/>
        <location filename="../scene3d/cl_subwin3dview.cpp" line="230"/>
        <source>3D View</source>
        <translation>Vue 3D</translation>
    </message>
    <message>
        <location filename="../forms/cl_subwin3dview.ui" line="90"/>
        <location filename="../scene3d/cl_subwin3dview.cpp" line="231"/>
        <source>Default view</source>
        <translation>Vue par défaut</translation>
    </message>
    <message>
        <location filename="../forms/cl_subwin3dview.ui" line="110"/>
        <location filename="../scene3d/cl_subwin3dview.cpp" line="232"/>
        <source>Side view</source>
        <translation>Vue de côté</translation>
    </message>
    <message>
        <location filename="../forms/cl_subwin3dview.ui" line="130"/>
        <location filename="../scene3d/cl_subwin3dview.cpp" line="233"/>
        <source>Front view</source>
        <translation>Vue de face</translation>
    </message>
    <message>
        <location filename="../forms/cl_subwin3dview.ui" line="150"/>
        <location filename="../scene3d/cl_subwin3dview.cpp" line="234"/>
        <source>Top view</source>
        <translation>Vue de dessus</translation>
    </message>
    <message>
        <location filename="../forms/cl_subwin3dview.ui" line="170"/>
        <location filename="../scene3d/cl_subwin3dview.cpp" line="235"/>
        <source>Perspective</source>
        <translation>Perspective</translation>
    </message>
    <message>
        <location filename="../forms/cl_subwin3dview.ui" line="196"/>
        <location filename="../scene3d/cl_subwin3dview.cpp" line="236"/>
        <source>Continuous rotation</source>
        <translation>Rotation continue</translation>
    </message>
</context>
<context>
    <name>CL_SubWin_Sequence</name>
    <message>
        <location filename="../sequence/cl_subwin_sequence.cpp" line="264"/>
        <source>Warning: Custom configuration in use!</source>
        <translation>Attention&#xa0;: configuration personnalisée active&#xa0;!</translation>
    </message>
    <message>
        <location filename="../sequence/cl_subwin_sequence.cpp" line="265"/>
        <source>Sequence</source>
        <translation>Séquence</translation>
    </message>
    <message>
        <location filename="../sequence/cl_subwin_sequence.cpp" line="266"/>
        <location filename="../sequence/cl_subwin_sequence.cpp" line="267"/>
        <location filename="../sequence/cl_subwin_sequence_run.cpp" line="420"/>
        <location filename="../sequence/cl_subwin_sequence_run.cpp" line="424"/>
        <source>Stop</source>
        <translation>Arrêter</translation>
    </message>
    <message>
        <location filename="../forms/cl_subwin_sequence.ui" line="83"/>
        <source>Generate</source>
        <translation>Générer</translation>
    </message>
    <message>
        <location filename="../forms/cl_subwin_sequence.ui" line="132"/>
        <source>Index:</source>
        <translation>Index&#xa0;:</translation>
    </message>
    <message>
        <location filename="../forms/cl_subwin_sequence.ui" line="196"/>
        <source>Cycle:</source>
        <translation>Cycle&#xa0;:</translation>
    </message>
    <message>
        <location filename="../forms/cl_subwin_sequence.ui" line="337"/>
        <source>Add</source>
        <translation>Ajouter</translation>
    </message>
    <message>
        <location filename="../forms/cl_subwin_sequence.ui" line="368"/>
        <source>Delete</source>
        <translation>Supprimer</translation>
    </message>
    <message>
        <location filename="../forms/cl_subwin_sequence.ui" line="399"/>
        <source>Move up</source>
        <translation>Monter</translation>
    </message>
    <message>
        <location filename="../forms/cl_subwin_sequence.ui" line="430"/>
        <source>Move down</source>
        <translation>Descendre</translation>
    </message>
    <message>
        <location filename="../forms/cl_subwin_sequence.ui" line="461"/>
        <source>Duplicate</source>
        <translation>Dupliquer</translation>
    </message>
    <message>
        <location filename="../forms/cl_subwin_sequence.ui" line="531"/>
        <source>Pause duration (s)</source>
        <translation>Durée de pause (s)</translation>
    </message>
    <message>
        <location filename="../forms/cl_subwin_sequence.ui" line="611"/>
        <source>Number of triggers</source>
        <translation>Nombre de déclenchements</translation>
    </message>
    <message>
        <location filename="../forms/cl_subwin_sequence.ui" line="688"/>
        <source>Trigger period (s)</source>
        <translation>Période de déclenchement (s)</translation>
    </message>
    <message>
        <location filename="../forms/cl_subwin_sequence.ui" line="823"/>
        <source>Number of cycles</source>
        <translation>Nombre de cycles</translation>
    </message>
    <message>
        <location filename="../forms/cl_subwin_sequence.ui" line="912"/>
        <location filename="../sequence/cl_subwin_sequence.cpp" line="266"/>
        <location filename="../sequence/cl_subwin_sequence_run.cpp" line="420"/>
        <source>Validate</source>
        <translation>Valider</translation>
    </message>
    <message>
        <location filename="../forms/cl_subwin_sequence.ui" line="951"/>
        <location filename="../sequence/cl_subwin_sequence.cpp" line="267"/>
        <location filename="../sequence/cl_subwin_sequence_run.cpp" line="424"/>
        <source>Start</source>
        <translation>Démarrer</translation>
    </message>
    <message>
        <location filename="../sequence/cl_subwin_sequence_edit.cpp" line="301"/>
        <source>Copy selection</source>
        <translation>Copier la sélection</translation>
    </message>
    <message>
        <location filename="../sequence/cl_subwin_sequence_edit.cpp" line="303"/>
        <source>Copy all sequence</source>
        <translation>Copier toute la séquence</translation>
    </message>
    <message>
        <location filename="../sequence/cl_subwin_sequence_edit.cpp" line="305"/>
        <source>Insert here</source>
        <translation>Insérer ici</translation>
    </message>
    <message>
        <location filename="../sequence/cl_subwin_sequence_edit.cpp" line="307"/>
        <source>Paste all sequence (new)</source>
        <translation>Coller toute la séquence (nouvelle)</translation>
    </message>
    <message>
        <location filename="../sequence/cl_subwin_sequence_files.cpp" line="222"/>
        <source>The positioning sequence has not been saved. Do you want to save it?</source>
        <translation>La séquence de positionnement n&apos;a pas été enregistrée. Voulez-vous l&apos;enregistrer&#xa0;?</translation>
    </message>
    <message>
        <location filename="../sequence/cl_subwin_sequence_files.cpp" line="246"/>
        <location filename="../sequence/cl_subwin_sequence_files.cpp" line="305"/>
        <source>Sequence file</source>
        <translation>Fichier de séquence</translation>
    </message>
    <message>
        <location filename="../sequence/cl_subwin_sequence_files.cpp" line="282"/>
        <source>The software failed to open the sequence file. File must be corrupted or with a wrong format.</source>
        <translation>Le logiciel n&apos;a pas pu ouvrir le fichier de séquence. Le fichier est sans doute corrompu ou d&apos;un format incorrect.</translation>
    </message>
    <message>
        <location filename="../sequence/cl_subwin_sequence_files.cpp" line="275"/>
        <source>The sequence file &apos;%1&apos; is larger than %2 MiB and was not opened.</source>
        <translation>Le fichier de séquence &apos;%1&apos; dépasse %2 Mio et n&apos;a pas été ouvert.</translation>
    </message>
    <message>
        <location filename="../sequence/cl_subwin_sequence_files.cpp" line="316"/>
        <source>The sequence file &apos;%1&apos; could not be written.</source>
        <translation>Le fichier de séquence &apos;%1&apos; n&apos;a pas pu être écrit.</translation>
    </message>
    <message>
        <location filename="../sequence/cl_subwin_sequence_files.cpp" line="327"/>
        <source>The sequence file &apos;%1&apos; is saved, but its folder could not be synced to the disk.</source>
        <translation>Le fichier de séquence &apos;%1&apos; est enregistré, mais son dossier n&apos;a pas pu être synchronisé sur le disque.</translation>
    </message>
    <message>
        <location filename="../sequence/cl_subwin_sequence_run.cpp" line="128"/>
        <source>Do you really want to stop the sequence validation procedure?</source>
        <translation>Voulez-vous vraiment arrêter la procédure de validation de la séquence&#xa0;?</translation>
    </message>
    <message>
        <location filename="../sequence/cl_subwin_sequence_run.cpp" line="288"/>
        <source>Do you really want to stop the sequence procedure?</source>
        <translation>Voulez-vous vraiment arrêter la procédure de séquence&#xa0;?</translation>
    </message>
    <message>
        <location filename="../sequence/cl_subwin_sequence_run.cpp" line="306"/>
        <source>Do you want to start the sequence from the selected line (YES) or from the first line (NO)?</source>
        <translation>Voulez-vous démarrer la séquence à partir de la ligne sélectionnée (OUI) ou de la première ligne (NON)&#xa0;?</translation>
    </message>
    <message>
        <location filename="../sequence/cl_subwin_sequence_run.cpp" line="318"/>
        <source>The sequence must be validated before being played. Proceed to validation?</source>
        <translation>La séquence doit être validée avant d&apos;être exécutée. Lancer la validation&#xa0;?</translation>
    </message>
    <message>
        <location filename="../sequence/cl_subwin_sequence_run.cpp" line="327"/>
        <source>One or several positions in the sequence are not valid. Sequence execution has been cancelled.</source>
        <translation>Une ou plusieurs positions de la séquence ne sont pas valides. L&apos;exécution de la séquence a été annulée.</translation>
    </message>
    <message>
        <location filename="../sequence/cl_subwin_sequence_run.cpp" line="362"/>
        <location filename="../sequence/cl_subwin_sequence_run.cpp" line="379"/>
        <source>Commanded position is not possible.</source>
        <translation>La position commandée n&apos;est pas réalisable.</translation>
    </message>
    <message>
        <location filename="../sequence/cl_subwin_sequence_text.cpp" line="207"/>
        <source>The maximum limit of %1 rows has been reached. The extra lines have been ignored.</source>
        <translation>La limite maximale de %1 lignes a été atteinte. Les lignes supplémentaires ont été ignorées.</translation>
    </message>
    <message>
        <location filename="../sequence/cl_subwin_sequence_text.cpp" line="79"/>
        <source>Sequence not pasted: line %1 holds the character &apos;%2&apos;.</source>
        <translation>Séquence non collée&#xa0;: la ligne %1 contient le caractère &apos;%2&apos;.</translation>
    </message>
    <message>
        <location filename="../sequence/cl_subwin_sequence_text.cpp" line="87"/>
        <source>Sequence not pasted: line %1 holds a value that is not a number.</source>
        <translation>Séquence non collée&#xa0;: la ligne %1 contient une valeur qui n&apos;est pas un nombre.</translation>
    </message>
    <message>
        <location filename="../sequence/cl_subwin_sequence_text.cpp" line="97"/>
        <source>Line %1: %2 values, those after the sixth ignored.</source>
        <translation>Ligne %1&#xa0;: %2 valeurs, celles après la sixième ignorées.</translation>
    </message>
    <message>
        <location filename="../sequence/cl_subwin_sequence_text.cpp" line="101"/>
        <source>%1 lines with more than six values (the first: line %2), those after the sixth ignored.</source>
        <translation>%1 lignes de plus de six valeurs (la première&#xa0;: ligne %2), celles après la sixième ignorées.</translation>
    </message>
    <message>
        <location filename="../sequence/cl_subwin_sequence_text.cpp" line="107"/>
        <source>1 line with fewer than six values left out (line %1).</source>
        <translation>1 ligne de moins de six valeurs laissée de côté (ligne %1).</translation>
    </message>
    <message>
        <location filename="../sequence/cl_subwin_sequence_text.cpp" line="110"/>
        <source>%1 lines with fewer than six values left out (the first: line %2).</source>
        <translation>%1 lignes de moins de six valeurs laissées de côté (la première&#xa0;: ligne %2).</translation>
    </message>
    <message>
        <location filename="../sequence/cl_subwin_sequence_text.cpp" line="115"/>
        <source>Sequence pasted.</source>
        <translation>Séquence collée.</translation>
    </message>
    <message>
        <location filename="../sequence/cl_subwin_sequence_text.cpp" line="181"/>
        <location filename="../sequence/cl_subwin_sequence_text.cpp" line="249"/>
        <source>Sequence not pasted: no line holds the six values of a row.</source>
        <translation>Séquence non collée&#xa0;: aucune ligne ne contient les six valeurs d&apos;une ligne du tableau.</translation>
    </message>
</context>
</TS>
