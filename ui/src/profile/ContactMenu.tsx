// The menu of a right click on a contact row: write, profile, favourite, move
// to a folder, delete.
import { useEffect, useRef, useState } from 'react';
import { keptInside } from '../contacts/menuPosition';
import { setContactFolder } from '../native/commands';
import { useAppStore } from '../store/StoreContext';
import type { ContactMenuProps } from '../viewSlots/shellViews';
import { foldersInUse } from './contactFolders';
import './profile.css';

export function ContactMenu(props: ContactMenuProps) {
  const { contact, x, y, onClose } = props;
  const contacts = useAppStore((state) => state.contacts);
  const loadContacts = useAppStore((state) => state.loadContacts);
  const [folderPanelOpen, setFolderPanelOpen] = useState(false);
  const [newFolder, setNewFolder] = useState('');
  const panel = useRef<HTMLDivElement>(null);
  const closeRef = useRef(onClose);
  closeRef.current = onClose;

  useEffect(() => {
    const onPress = (event: MouseEvent) => {
      if (!panel.current?.contains(event.target as Node)) closeRef.current();
    };
    document.addEventListener('mousedown', onPress);
    return () => document.removeEventListener('mousedown', onPress);
  }, []);

  // A failed move shows nothing and leaves the menu open.
  const moveTo = async (folder: string | null) => {
    try {
      await setContactFolder(contact.public_key, folder);
    } catch {
      return;
    }
    await loadContacts().catch(() => {});
    onClose();
  };

  const moveToNewFolder = () => {
    const name = newFolder.trim();
    if (name) void moveTo(name);
  };

  const act = (run: () => void) => () => {
    run();
    onClose();
  };

  return (
    <div ref={panel} className="contact-menu fade-in" role="menu" style={keptInside(x, y, 220, 280)}>
      <button type="button" role="menuitem" className="contact-menu-item" onClick={act(props.onOpenChat)}>
        <span className="contact-menu-icon">💬</span>Написать
      </button>
      <button type="button" role="menuitem" className="contact-menu-item" onClick={act(props.onViewProfile)}>
        <span className="contact-menu-icon">👤</span>Профиль
      </button>
      <button type="button" role="menuitem" className="contact-menu-item" onClick={act(props.onToggleFavorite)}>
        <span className="contact-menu-icon">★</span>
        {contact.is_favorite ? 'Убрать из избранного' : 'В избранное'}
      </button>
      <button
        type="button"
        role="menuitem"
        aria-expanded={folderPanelOpen}
        className={`contact-menu-item${folderPanelOpen ? ' open' : ''}`}
        onClick={() => setFolderPanelOpen((open) => !open)}
      >
        <span className="contact-menu-icon">📁</span>Переместить в папку...
        <span className="contact-menu-arrow">{folderPanelOpen ? '▾' : '▸'}</span>
      </button>
      {folderPanelOpen ? (
        <div className="contact-folder-panel">
          {contact.local_folder ? (
            <button type="button" className="contact-folder-chip" onClick={() => void moveTo(null)}>
              <span className="contact-folder-none">✕</span> Без папки
            </button>
          ) : null}
          {foldersInUse(contacts).map((folder) => (
            <button
              type="button"
              key={folder}
              className={`contact-folder-chip${folder === contact.local_folder ? ' current' : ''}`}
              onClick={() => void moveTo(folder)}
            >
              📁 {folder}
            </button>
          ))}
          <div className="contact-folder-new">
            <input
              autoFocus
              value={newFolder}
              placeholder="Новая папка..."
              aria-label="Новая папка"
              onChange={(event) => setNewFolder(event.target.value)}
              onKeyDown={(event) => {
                if (event.key === 'Enter') moveToNewFolder();
              }}
            />
            <button type="button" className="contact-folder-ok" onClick={moveToNewFolder}>
              OK
            </button>
          </div>
        </div>
      ) : null}
      <div className="contact-menu-separator" />
      <button type="button" role="menuitem" className="contact-menu-item danger" onClick={act(props.onDelete)}>
        <span className="contact-menu-icon">🗑️</span>Удалить контакт
      </button>
    </div>
  );
}
