import { activityBars } from './profileFacts';

// Seven bars of message counts, oldest first; "сег" marks today.
export function ActivityChart({ days }: { days: readonly number[] }) {
  const bars = activityBars(days);
  return (
    <div className="activity-chart">
      {bars.map((bar, index) => (
        <div key={index} className="activity-column">
          <div className="activity-area">
            <div
              className="activity-bar"
              title={`${bar.count} сообщ.`}
              style={{
                height: `${bar.heightPercent}%`,
                minHeight: bar.count > 0 ? 2 : 0,
                background: bar.count > 0 ? 'var(--accent)' : 'var(--bg-tertiary)',
                opacity: bar.opacity,
              }}
            />
          </div>
          <div className="activity-label">{index === bars.length - 1 ? 'сег' : ''}</div>
        </div>
      ))}
    </div>
  );
}
