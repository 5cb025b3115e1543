#pragma once

// Installs the screens that look back over the game: the title's ギャラリー
// opens the gallery, every system menu's バックログ (and the story's backlog
// button) opens the backlog, and every play's backlog measures its entries
// with the backlog's column.
void InstallGalleryScenes();
