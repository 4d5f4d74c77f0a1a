# The only commands a person needs. Each installs what is missing first.
.PHONY: setup build run test bench fuzz format clean

setup:
	scripts/setup.sh

build: setup
	scripts/build.sh

run: setup
	scripts/run.sh

test: build
	scripts/test.sh

bench: build
	scripts/bench.sh

# libFuzzer runs of the content parser, the PNG decoder and the backend's parsers (every JSON
# entry point, realtime messages, tokens, query strings); not part of test.
fuzz: setup
	scripts/fuzz.sh

format:
	git ls-files '*.cpp' '*.hpp' | xargs clang-format -i
	cd ui && npx prettier --write .

clean:
	rm -rf build dist
