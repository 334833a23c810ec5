// The row of open chats above the chat view: switch, close, pin, reorder by
// dragging, a menu per tab and a preview of the last message on hover.
import { useEffect, useRef, useState, type DragEvent, type MouseEvent } from 'react';
import type { Chat } from '../native/records';
import { useAppStore } from '../store/StoreContext';
import { useRovingFocus } from '../kit/useRovingFocus';
import { TabMenu } from './TabMenu';
import { previewLine, tabFacts, unpinnedTabIds, type TabFacts } from './tabFacts';
import './tabs.css';

const PREVIEW_DELAY_MS = 500;

interface PointAt {
  chatId: number;
  x: number;
  y: number;
}

export function ChatTabBar() {
  const roving = useRovingFocus<HTMLDivElement>({ items: '[role=tab]', orientation: 'horizontal' });
  const openTabs = useAppStore((state) => state.openTabs);
  const activeTabId = useAppStore((state) => state.activeTabId);
  const pinnedTabIds = useAppStore((state) => state.pinnedTabIds);
  const chats = useAppStore((state) => state.chats);
  const contacts = useAppStore((state) => state.contacts);
  const switchTab = useAppStore((state) => state.switchTab);
  const closeTab = useAppStore((state) => state.closeTab);
  const reorderTabs = useAppStore((state) => state.reorderTabs);

  const [menu, setMenu] = useState<PointAt | null>(null);
  const [dragFrom, setDragFrom] = useState<number | null>(null);
  const [dragOver, setDragOver] = useState<number | null>(null);
  const [preview, setPreview] = useState<PointAt | null>(null);
  const previewTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);

  useEffect(() => () => clearTimeout(previewTimer.current), []);

  if (openTabs.length < 2) return null;

  const facts = new Map<number, TabFacts>(openTabs.map((tab) => [tab.id, tabFacts(tab, chats, contacts)]));
  const unpinned = unpinnedTabIds(openTabs, pinnedTabIds);

  const startPreview = (tab: Chat, event: MouseEvent<HTMLElement>) => {
    clearTimeout(previewTimer.current);
    const box = event.currentTarget.getBoundingClientRect();
    previewTimer.current = setTimeout(() => setPreview({ chatId: tab.id, x: box.left, y: box.bottom + 4 }), PREVIEW_DELAY_MS);
  };
  const endPreview = () => {
    clearTimeout(previewTimer.current);
    setPreview(null);
  };
  const endDrag = () => {
    setDragFrom(null);
    setDragOver(null);
  };
  const onDrop = (index: number) => (event: DragEvent) => {
    event.preventDefault();
    if (dragFrom !== null && dragFrom !== index) reorderTabs(dragFrom, index);
    endDrag();
  };

  const previewFacts = preview ? facts.get(preview.chatId) : undefined;

  return (
    <div
      className="chat-tab-bar"
      role="tablist"
      aria-label="Открытые чаты"
      ref={roving.ref}
      onFocus={roving.onFocus}
      onKeyDown={roving.onKeyDown}
    >
      {openTabs.map((tab, index) => {
        const fact = facts.get(tab.id) as TabFacts;
        const pinned = pinnedTabIds.has(tab.id);
        const classes = ['chat-tab'];
        if (tab.id === activeTabId) classes.push('active');
        if (dragOver === index && dragFrom !== index) classes.push('drag-over');
        return (
          <div
            key={tab.id}
            role="tab"
            aria-selected={tab.id === activeTabId}
            className={classes.join(' ')}
            data-tab={tab.id}
            title={pinned ? `${fact.name} (закреплён)` : fact.name}
            draggable
            onClick={() => switchTab(tab.id)}
            onKeyDown={(event) => {
              if (event.key === 'Delete') closeTab(tab.id);
            }}
            onMouseDown={(event) => {
              if (event.button !== 1) return;
              event.preventDefault();
              closeTab(tab.id);
            }}
            onContextMenu={(event) => {
              event.preventDefault();
              setMenu({ chatId: tab.id, x: event.clientX, y: event.clientY });
            }}
            onMouseEnter={(event) => startPreview(tab, event)}
            onMouseLeave={endPreview}
            onDragStart={() => setDragFrom(index)}
            onDragOver={(event) => {
              event.preventDefault();
              setDragOver(index);
            }}
            onDrop={onDrop(index)}
            onDragEnd={endDrag}
          >
            {pinned ? <span className="chat-tab-pin" title="Закреплён" /> : null}
            <span className="chat-tab-avatar" style={fact.picture ? undefined : { background: fact.colour }}>
              {fact.picture ? <img src={fact.picture} alt="" /> : fact.initial}
            </span>
            <span className="chat-tab-name">{fact.shortName}</span>
            {fact.unread > 0 ? <span className="unread-badge">{fact.unread > 99 ? '99+' : fact.unread}</span> : null}
            {/* Out of the Tab order: the tab itself is the stop, and Delete on it closes it. */}
            <button
              type="button"
              tabIndex={-1}
              className="chat-tab-close"
              title="Закрыть"
              onClick={(event) => {
                event.stopPropagation();
                closeTab(tab.id);
              }}
              aria-label="Закрыть"
            >
              <span aria-hidden="true">×</span>
            </button>
          </div>
        );
      })}
      {unpinned.length >= 2 ? (
        <button
          type="button"
          className="chat-tab-close-all"
          title="Закрыть все незакреплённые вкладки"
          onClick={() => {
            for (const id of unpinned) closeTab(id);
          }}
        >
          ✕ Закрыть все
        </button>
      ) : null}
      {menu ? (
        <TabMenu
          x={menu.x}
          y={menu.y}
          chatId={menu.chatId}
          pinned={pinnedTabIds.has(menu.chatId)}
          onClose={() => setMenu(null)}
        />
      ) : null}
      {preview && previewFacts?.lastMessage ? (
        <div className="chat-tab-preview" style={{ left: Math.min(preview.x, window.innerWidth - 220), top: preview.y }}>
          <div className="chat-tab-preview-name">{previewFacts.name}</div>
          <div className="chat-tab-preview-text">{previewLine(previewFacts.lastMessage)}</div>
        </div>
      ) : null}
    </div>
  );
}
