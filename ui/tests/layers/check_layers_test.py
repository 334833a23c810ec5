"""The layering check on small trees: the web UI's folders may import one
another only one way, and the check names the imports of each circle."""
import os
import subprocess
import sys
import tempfile
import unittest

CHECKER = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', '..', 'scripts', 'check-layers')


def check(files):
    with tempfile.TemporaryDirectory() as root:
        os.makedirs(os.path.join(root, 'src'))
        for name, text in files.items():
            path = os.path.join(root, 'ui', 'src', name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, 'w') as out:
                out.write(text)
        run = subprocess.run([sys.executable, CHECKER, root], capture_output=True, text=True)
        return run.returncode, run.stdout


class FolderCircles(unittest.TestCase):
    def test_cases(self):
        cases = [
            ('one way', {
                'kit/Modal.tsx': 'export const Modal = 1;\n',
                'chat/View.tsx': "import { Modal } from '../kit/Modal';\n",
                'gallery/Grid.tsx': "import { Modal } from '../kit/Modal';\nimport './grid.css';\n",
            }, 0, []),
            # No module circle: View -> Grid -> record, a module of its own.
            ('two folders', {
                'chat/View.tsx': "import { Grid } from '../gallery/Grid';\n",
                'chat/record.ts': 'export const record = 1;\n',
                'gallery/Grid.tsx': "import { record } from '../chat/record';\n",
            }, 1, ['folder circle: ui/src/chat -> ui/src/gallery -> ui/src/chat '
                   '(ui/src/chat/View.tsx imports ui/src/gallery/Grid.tsx; '
                   'ui/src/gallery/Grid.tsx imports ui/src/chat/record.ts)']),
            ('three folders through an index and a re-export', {
                'a/one.ts': "export { two } from '../b';\n",
                'b/index.ts': "import { three } from '../c/three';\nexport const two = three;\n",
                'c/three.ts': "import '../a/four';\nexport const three = 3;\n",
                'a/four.ts': 'export {};\n',
            }, 1, ['folder circle: ui/src/a -> ui/src/b -> ui/src/c -> ui/src/a '
                   '(ui/src/a/one.ts imports ui/src/b/index.ts; ui/src/b/index.ts imports ui/src/c/three.ts; '
                   'ui/src/c/three.ts imports ui/src/a/four.ts)']),
            ('a test file may import across', {
                'chat/record.ts': 'export const record = 1;\n',
                'gallery/Grid.tsx': "import { record } from '../chat/record';\n",
                'chat/View.test.tsx': "import { Grid } from '../gallery/Grid';\n",
            }, 0, []),
        ]
        for name, files, code, faults in cases:
            with self.subTest(name):
                status, out = check(files)
                self.assertEqual(status, code, out)
                self.assertEqual([line for line in out.splitlines() if line.startswith('folder circle')], faults)


if __name__ == '__main__':
    unittest.main()
