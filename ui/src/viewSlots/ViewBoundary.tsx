// Keeps a view's failure to itself: a record the view cannot draw, or code that
// did not load, costs that one view, which says so and offers to draw it again,
// instead of unmounting the whole window.
import { Component, type ReactNode } from 'react';
import './viewBoundary.css';

interface ViewBoundaryProps {
  children: ReactNode;
}

interface ViewBoundaryState {
  failed: boolean;
  // A new attempt mounts the view afresh.
  attempt: number;
}

export class ViewBoundary extends Component<ViewBoundaryProps, ViewBoundaryState> {
  state: ViewBoundaryState = { failed: false, attempt: 0 };

  static getDerivedStateFromError(): Partial<ViewBoundaryState> {
    return { failed: true };
  }

  componentDidCatch(error: unknown) {
    console.error('A view failed to draw:', error);
  }

  private readonly retry = () => this.setState(({ attempt }) => ({ failed: false, attempt: attempt + 1 }));

  render() {
    if (!this.state.failed) return <ViewAttempt key={this.state.attempt}>{this.props.children}</ViewAttempt>;
    return (
      <div className="view-failed" role="alert">
        <span>Не удалось показать этот раздел.</span>
        <button type="button" className="view-failed-retry" onClick={this.retry}>
          Показать снова
        </button>
      </div>
    );
  }
}

const ViewAttempt = ({ children }: { children: ReactNode }) => children;
