import sys

from .cli import main

# Worker processes started by spawning import the main module again: only the command runs main().
if __name__ == "__main__":
    sys.exit(main())
